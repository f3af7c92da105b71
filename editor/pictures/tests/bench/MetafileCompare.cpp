// Draws every EMF and WMF file of a folder with our player, with
// LibreOffice and with Inkscape, and tells how far apart the pictures are:
// run by hand, never by CTest. Needs `soffice` (libreoffice-draw-nogui) and
// `inkscape` on the path; a peer that is missing or fails counts as "none".
//   metafile_compare FOLDER [SIDE]   (SIDE: the side all are scaled to, 256)
//
// For each file: the time our player took, and for each pair the share of
// pixels whose colour differs by more than a few steps on some channel.
// A file is "off" when ours is farther from the nearer peer than the peers
// are from each other, plus 1% of the pixels. The PNGs are kept in
// FOLDER/compare/ (NAME.ours.png, NAME.lo.png, NAME.ink.png) to be looked at.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Pictures.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// LibreOffice draws a picture on an A4 page, centred at its own size, or
// made smaller to fit: the part of the page that holds it.
QImage CutFromPage(const QImage& page, QSize own) {
  const double pxPerMm = page.width() / 210.0;
  double w = own.width() * 25.4 / 96 * pxPerMm, h = own.height() * 25.4 / 96 * pxPerMm;
  const double fit = std::min({1.0, page.width() / w, page.height() / h});
  w *= fit;
  h *= fit;
  const QRectF r((page.width() - w) / 2, (page.height() - h) / 2, w, h);
  return page.copy(r.toRect());
}

// The picture on white, scaled into a square of `side` pixels.
QImage Normalized(const QImage& image, int side) {
  QImage out(side, side, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, side, side), image);
  return out;
}

// The share of pixels that differ by more than a few steps on a channel.
double Distance(const QImage& a, const QImage& b) {
  constexpr int kSteps = 24;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
      if (d > kSteps) ++differing;
    }
  }
  return double(differing) / (double(a.width()) * a.height());
}

std::string Percent(std::optional<double> d) {
  if (!d) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.1f%%", *d * 100);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [SIDE]\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  const int side = argc > 2 ? std::max(16, std::atoi(argv[2])) : 256;
  const fs::path out = folder / "compare";
  fs::create_directories(out);

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (e.is_regular_file() && (ext == ".emf" || ext == ".wmf")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());

  // LibreOffice once for the whole folder: its start is most of its time.
  std::string command = "soffice --headless --convert-to png --outdir " + Quoted(out);
  for (const fs::path& f : files) command += " " + Quoted(f);
  command += " >/dev/null 2>&1";
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "soffice failed; comparing what it left\n");
  const double loMs = MsSince(t0);
  double inkMs = 0;

  double oursMs = 0;
  int drawnByAll = 0, off = 0;
  std::printf("%-36s %8s %8s %8s %8s %s\n", "file", "ours ms", "ours-lo", "ours-ink", "lo-ink", "");
  for (const fs::path& f : files) {
    const std::string bytes = ReadAll(f);
    const QSize own = pictures::MetafileSize(bytes);
    t0 = std::chrono::steady_clock::now();
    const QImage ours = own.isValid() ? pictures::RenderMetafile(bytes, own) : QImage();
    const double ms = MsSince(t0);
    oursMs += ms;

    const fs::path stem = out / f.stem();
    const fs::path loPng = stem.string() + ".lo.png", inkPng = stem.string() + ".ink.png";
    std::error_code ignored;  // no picture from LibreOffice: none to compare
    fs::rename(stem.string() + ".png", loPng, ignored);
    t0 = std::chrono::steady_clock::now();
    const std::string ink = "inkscape " + Quoted(f) +
                            " --export-type=png --export-background=white --export-filename=" + Quoted(inkPng) +
                            " >/dev/null 2>&1";
    const bool inkOk = std::system(ink.c_str()) == 0;
    inkMs += MsSince(t0);

    if (!ours.isNull()) ours.save(QString::fromStdString(stem.string() + ".ours.png"));
    QImage lo(QString::fromStdString(loPng.string()));
    if (!lo.isNull() && own.isValid()) lo = CutFromPage(lo, own);
    const QImage inkImage = inkOk ? QImage(QString::fromStdString(inkPng.string())) : QImage();

    std::optional<QImage> a, b, c;
    if (!ours.isNull()) a = Normalized(ours, side);
    if (!lo.isNull()) b = Normalized(lo, side);
    if (!inkImage.isNull()) c = Normalized(inkImage, side);
    std::optional<double> ab, ac, bc;
    if (a && b) ab = Distance(*a, *b);
    if (a && c) ac = Distance(*a, *c);
    if (b && c) bc = Distance(*b, *c);
    std::string verdict;
    if (ab && ac && bc) {
      ++drawnByAll;
      if (std::min(*ab, *ac) > *bc + 0.01) {
        ++off;
        verdict = "off";
      }
    } else if (!a && (b || c)) {
      verdict = "ours: none";
    }
    std::printf("%-36s %8.2f %8s %8s %8s %s\n", f.filename().string().c_str(), ms, Percent(ab).c_str(),
                Percent(ac).c_str(), Percent(bc).c_str(), verdict.c_str());
  }
  std::printf(
      "%zu files, %d drawn by all three, %d off; ours %.1f ms, LibreOffice %.0f ms (with its start), "
      "Inkscape %.0f ms\n",
      files.size(), drawnByAll, off, oursMs, loMs, inkMs);
  return 0;
}
