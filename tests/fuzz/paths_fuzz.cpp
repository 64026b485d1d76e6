// Fuzz target for paths: splitting a path into directory, name and
// extension, and the lookup that forgives letter case (ResolvePath, and
// SearchFile over a list of directories) in a small tree of its own.
//
// Splitting: the three parts put together are the path; the directory is
// empty or ends in a separator, name and extension hold none, and the
// extension is empty or one "." and what follows it.  Lookup: whatever it
// returns exists; a path that exists as written comes back as written; and
// for any other path without "." or ".." parts the result differs from
// the path only in letter case and doubled separators.
//
// Input: byte 0 picks split, lookup or search; the rest is the path
// (relative to the tree's root for lookups; NUL bytes are dropped, as no
// file name holds one).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/files.h"
#include "util/paths.h"

namespace {

std::string g_root;  // the tree, made once

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The path's parts between "/"s; `clean` false when one is "." or "..".
std::string Joined(const std::string& path, bool* clean) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c != '/') {
      part += c;
      continue;
    }
    if (part == "." || part == "..") *clean = false;
    if (!part.empty()) parts.push_back(part);
    part.clear();
  }
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  if (path.size() > 1 && path.back() == '/') out += '/';
  return out;
}

void MakeFile(const std::string& relative) { std::ofstream(g_root + relative) << "x"; }

void SplitCase(const std::string& path) {
  const PathParts p = SplitPath(path);
  Check(p.dir + p.name + p.ext == path);
  Check(p.dir.empty() || IsSeparator(p.dir.back()));
  for (char c : p.name + p.ext) Check(!IsSeparator(c));
  Check(p.ext.empty() || (p.ext[0] == '.' && p.ext.find('.', 1) == std::string::npos));
}

void LookupCase(const std::string& relative) {
  const std::string path = g_root + relative;
  const std::string found = platform::ResolvePath(path);
  Check(found.empty() || Exists(found));
  if (Exists(path)) Check(found == path);
  bool clean = true;
  const std::string joined = Joined(path, &clean);
  if (clean && !found.empty() && !Exists(path)) Check(Lower(found) == Lower(joined));
  Check(platform::PathExists(path) == !found.empty());
}

void SearchCase(const std::string& name) {
  const std::string dirs = g_root + "nope;" + g_root + "BBS;;" + g_root + "node1/";
  const std::string found = SearchFile(name, dirs);
  Check(found.empty() || Exists(found));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/door-paths-fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  g_root = std::string(tmpl) + "/";
  for (const char* dir : {"BBS", "bbs", "Node1", "node1", "A", "A/b", "A/b/C.d"}) {
    mkdir((g_root + dir).c_str(), 0700);
  }
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });
  for (const char* file : {"BBS/Door32.SYS", "bbs/door32.sys", "bbs/Other.Txt", "Node1/DOOR.SYS",
                           "node1/DORINFO1.DEF", "A/b/C.d/e.f.G", "ansi.cfg"}) {
    MakeFile(file);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1024) return 0;
  std::string path;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] != 0) path.push_back(static_cast<char>(data[i]));
  }
  switch (data[0] % 3) {
    case 0: SplitCase(path); break;
    case 1: LookupCase(path); break;
    default: SearchCase(path); break;
  }
  return 0;
}
