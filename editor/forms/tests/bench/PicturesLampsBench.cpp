// Benchmark of the existence lamps and of LoadPictureFile: run by hand from
// a release build, never by CTest.
//   forms_bench [folder]     (default: a fresh folder below /tmp)

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

// After the two above: it needs size_t and FILE.
#include <jpeglib.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "core/StdFunct.h"
#include "core/tests/bench/BenchFiles.h"
#include "forms/FormsUi.h"
#include "forms/look/PictureBox.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

using bench::BestMs;

// About `bytes` bytes in `sections` sections.
std::string GameFile(std::size_t bytes, int sections) {
  // Every section is named section_ followed by its number, and each value is built from its key
  // and section numbers, so different sections hold different text.
  return bench::GameFileText(
      {.section = "section_", .sections = sections, .keys = 0, .bytes = bytes, .value = [](int s, int k) {
         return "value number " + std::to_string(k) + " of section " + std::to_string(s);
       }});
}

// The buffer is sized from file_size, then cut to what the single fread returned, so a shorter
// read leaves no trailing zero bytes.
std::string ReadAll(const fs::path& p) {
  std::string bytes(fs::file_size(p), '\0');
  std::FILE* f = std::fopen(p.c_str(), "rb");
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

// Writes a w by h RGB JPEG at quality 90 with libjpeg, one scanline per call. The pixels vary with
// x and with the row, so the file is not one flat colour.
void WriteJpeg(const fs::path& p, int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* f = std::fopen(p.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Three bytes per pixel, matching input_components.
  std::vector<unsigned char> row(std::size_t(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < w; ++x) {
      // The casts wrap at 256: x = 40 on row 0 gives 280, stored as 24.
      row[x * 3] = (unsigned char)(x * 7 + cinfo.next_scanline);
      row[x * 3 + 1] = (unsigned char)(x ^ cinfo.next_scanline);
      row[x * 3 + 2] = (unsigned char)(cinfo.next_scanline * 3);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a QT_QPA_PLATFORM already set. This must run before QApplication is
  // built, since that is when the platform is chosen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_forms_bench";
  fs::create_directories(dir);
  GamePath = FromNativePath(dir.string()) + "\\";
  CreateForms();

  struct Game {
    const char* name;
    std::size_t bytes;
  } games[] = {{"g10.ltx", 10u << 20}, {"g40.ltx", 40u << 20}};
  for (const Game& g : games) {
    std::ofstream(dir / g.name, std::ios::binary) << GameFile(g.bytes, 2000);
  }
  std::printf("waiting for the files to settle...\n");
  // Sleeps past 3 s so the timings that follow see files older than the ini cache's 3 second
  // window.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));

  for (const Game& g : games) {
    const fs::path path = dir / g.name;
    const AnsiString win = GamePath + g.name;
    // Blocked signals keep the setText calls from running the form's change handlers; UpdateLamps
    // later reads the three texts as set.
    Form1->LabeledEdit5->blockSignals(true);
    Form1->LabeledEdit6->blockSignals(true);
    Form1->LabeledEdit7->blockSignals(true);
    Form1->LabeledEdit5->setText(ToQ(AnsiString(g.name)));
    Form1->LabeledEdit6->setText(Q("section_1999"));
    Form1->LabeledEdit7->setText(Q("key_3"));
    const double plain = BestMs([&] {
      // volatile keeps the read's result from being optimised away.
      volatile auto n = ReadAll(path).size();
      (void)n;
    });
    const double first = BestMs([&] {
      // The cache is cleared before each run, so every run parses the file from scratch.
      TIniFile::ClearCache();
      volatile auto n = TIniFile(win).ReadString("section_1999", "key_3", "").size();
      (void)n;
    });
    const double cold = BestMs([&] {
      TIniFile::ClearCache();
      Form1->UpdateLamps(true);
    });
    // One untimed call fills the cache, so the 50 timed runs measure only the settled path.
    Form1->UpdateLamps(true);
    const double settled = BestMs([&] { Form1->UpdateLamps(true); }, 50);
    // A change: the same bytes written anew, then the lamps at once.
    const std::string bytes = ReadAll(path);
    // Same contents but a new modification time. The untimed UpdateLamps takes the first reload;
    // the best of the timed runs is the within-3-second figure.
    std::ofstream(path, std::ios::binary) << bytes;
    Form1->UpdateLamps(true);
    const double young = BestMs([&] { Form1->UpdateLamps(true); });
    std::printf(
        "%s (%zu MB): plain read %.1f ms, first ReadString %.1f ms | UpdateLamps cold %.1f ms, settled %.3f ms, "
        "within 3 s of a change %.1f ms\n",
        g.name, g.bytes >> 20, plain, first, cold, settled, young);
  }

  QLabel label;
  label.setFixedSize(111, 215);
  label.setAlignment(Qt::AlignCenter);
  const QPixmap placeholder(32, 32);
  const fs::path jpg = dir / "big.jpg", bmp = dir / "big.bmp";
  // 6000 x 4000 is 24 million pixels; the 24-bit BMP holds 18,000-byte rows, already a multiple of
  // 4, so 72,000,000 bytes of pixels.
  WriteJpeg(jpg, 6000, 4000);
  {
    QImage img(6000, 4000, QImage::Format_RGB888);
    img.fill(qRgb(10, 200, 30));
    img.save(QString::fromStdString(bmp.string()), "BMP");
  }
  // The two loads below pass bare file names, and both pictures lie in dir.
  SetProgramFolderForTests(FromNativePath(dir.string()) + "\\");
  const double jpegLoad = BestMs([&] { LoadPictureFile("big.jpg", &label, placeholder); }, 3);
  const std::string djpegCmd = "djpeg -outfile /dev/null '" + jpg.string() + "'";
  // djpeg is timed only when the shell finds it; otherwise -1 is printed as its time.
  const double djpeg =
      std::system("command -v djpeg >/dev/null") == 0 ? BestMs([&] { (void)std::system(djpegCmd.c_str()); }, 3) : -1;
  const double bmpLoad = BestMs([&] { LoadPictureFile("big.bmp", &label, placeholder); }, 3);
  const double bmpRead = BestMs(
      [&] {
        volatile auto n = ReadAll(bmp).size();
        (void)n;
      },
      3);
  std::printf("6000x4000 JPEG (%ju bytes): LoadPictureFile %.0f ms, djpeg %.0f ms\n",
              std::uintmax_t(fs::file_size(jpg)), jpegLoad, djpeg);
  std::printf("6000x4000 24-bit BMP (%ju bytes): LoadPictureFile %.0f ms, plain read %.0f ms\n",
              std::uintmax_t(fs::file_size(bmp)), bmpLoad, bmpRead);
  // Removes the whole folder, including one given on the command line.
  fs::remove_all(dir);
  return 0;
}
