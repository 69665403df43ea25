#include "host/dialog/FileChooser.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace host::dialog {

namespace {

bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string CurrentFolder() {
  char* here = getcwd(nullptr, 0);
  std::string out = here ? here : "/";
  std::free(here);
  return out;
}

bool ByName(const FileChooser::Entry& a, const FileChooser::Entry& b) {
  int c = strcasecmp(a.name.c_str(), b.name.c_str());
  return c != 0 ? c < 0 : a.name < b.name;
}

}  // namespace

FileChooser::FileChooser(const Request& request)
    : saving_(request.kind == Kind::SaveFile), name_(request.value), filters_(request.filters) {
  folder_ = CurrentFolder();
  if (!request.folder.empty()) {
    std::string start = Resolve(request.folder);
    if (IsFolder(start)) folder_ = start;
  }
  List();
}

void FileChooser::SetFilter(int index) {
  if (index < 0 || index >= FilterCount() || index == filter_) return;
  filter_ = index;
  List();
}

bool FileChooser::Matches(const std::string& patterns, const std::string& name) {
  if (patterns.empty()) return true;
  for (size_t at = 0; at <= patterns.size();) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(at, end - at);
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    // "*.*" is the usual way to say every file, names without a dot included.
    if (pattern == "*.*" || pattern == "*") return true;
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    at = end + 1;
  }
  return false;
}

// A name typed or picked, as a whole path without "." and ".." pieces.
std::string FileChooser::Resolve(const std::string& name) const {
  std::filesystem::path path = !name.empty() && name[0] == '/' ? std::filesystem::path(name)
                                                               : std::filesystem::path(folder_) / name;
  std::string out = path.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void FileChooser::List() {
  entries_.clear();
  std::vector<Entry> folders, files;
  if (DIR* dir = opendir(folder_.c_str())) {
    const std::string patterns = filters_.empty() ? std::string() : filters_[size_t(filter_)].second;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;  // ".", ".." and hidden entries
      const std::string path = folder_ + (folder_ == "/" ? "" : "/") + name;
      if (IsFolder(path)) folders.push_back({name, true});
      else if (Matches(patterns, name)) files.push_back({name, false});
    }
    closedir(dir);
  }
  std::sort(folders.begin(), folders.end(), ByName);
  std::sort(files.begin(), files.end(), ByName);
  if (folder_ != "/") entries_.push_back({"..", true});
  entries_.insert(entries_.end(), folders.begin(), folders.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
}

bool FileChooser::Enter(const std::string& name) {
  std::string path = Resolve(name);
  if (!IsFolder(path)) return false;
  folder_ = path;
  problem_.clear();
  List();
  return true;
}

bool FileChooser::Confirm(std::string* path) {
  problem_.clear();
  if (name_.empty()) return false;
  if (Enter(name_)) {
    name_.clear();
    return false;
  }
  std::string chosen = Resolve(name_);
  if (!saving_ && !IsFile(chosen)) {
    problem_ = "File not found: " + name_;
    return false;
  }
  if (saving_ && !IsFolder(std::filesystem::path(chosen).parent_path().string())) {
    problem_ = "Folder not found: " + name_;
    return false;
  }
  *path = chosen;
  return true;
}

}  // namespace host::dialog
