// The floor that the extraction benchmark measures the unpacker against: the
// same entries decoded and written on every core, in no order, with nothing
// checked, from a list instead of the archive's table.
//   unpacker_floor ARCHIVE LIST OUTPUT_FOLDER
// Each line of LIST: data offset, packed size, unpacked size, then the name
// with '/' between folders.
#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
  long offset;
  long packed;
  long unpacked;
  std::string name;
};

void MakeParents(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0777);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::vector<Item> items;
  std::ifstream list(argv[2]);
  for (Item item; list >> item.offset >> item.packed >> item.unpacked && std::getline(list >> std::ws, item.name);) {
    items.push_back(item);
  }
  long largest = 0;
  for (const Item& item : items) largest = std::max({largest, item.packed, item.unpacked});
  const int archive = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (archive < 0 || lzo_init() != LZO_E_OK) return 1;
  const std::string out = std::string(argv[3]) + "/";
  ::mkdir(argv[3], 0777);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::vector<unsigned char> input(largest + 1);
    std::vector<unsigned char> output(largest + 4096);
    for (std::size_t i = next++; i < items.size(); i = next++) {
      const Item& item = items[i];
      const bool stored = item.packed == item.unpacked;
      unsigned char* data = stored ? output.data() : input.data();
      if (::pread(archive, data, item.packed, item.offset) != item.packed) failed = true;
      lzo_uint length = item.unpacked;
      if (!stored && lzo1x_decompress_safe(input.data(), item.packed, output.data(), &length, nullptr) != LZO_E_OK) {
        failed = true;
      }
      const std::string path = out + item.name;
      MakeParents(path);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, output.data(), length) != static_cast<ssize_t>(length) || ::close(fd) != 0) {
        failed = true;
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return failed ? 1 : 0;
}
