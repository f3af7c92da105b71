/*
 * Entry point; returns whatever exit code UnpackerMain gives.
 */
#include "UnpackerMain.h"

int main(int argc, char** argv) { return UnpackerMain(argc, argv); }
