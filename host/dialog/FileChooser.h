#pragma once
// What a file chooser window shows and does, apart from drawing it: the folder being browsed
// with its sub-folders and the files the chosen filter lets through, and what a confirmed name
// means (a folder to go into, a file that is the answer, or a name refused). Browsing never
// changes the process's current folder: the chooser keeps its own.
#include <string>
#include <vector>

#include "host/dialog/Dialog.h"

namespace host::dialog {

class FileChooser {
 public:
  struct Entry {
    std::string name;
    bool folder = false;
  };

  // Starts in the request's folder (the current one when it names none or none that exists),
  // with its first filter chosen and its default name typed.
  explicit FileChooser(const Request& request);

  const std::string& Folder() const { return folder_; }
  // "..", unless the folder is the root, then the sub-folders and the files that pass the
  // filter, each group by name.
  const std::vector<Entry>& Entries() const { return entries_; }
  int FilterCount() const { return int(filters_.size()); }
  int Filter() const { return filter_; }
  const std::string& FilterLabel(int index) const { return filters_[size_t(index)].first; }
  void SetFilter(int index);

  // The name field.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  // Goes into a folder named relative to the current one (".." goes up); false when it is none.
  bool Enter(const std::string& name);
  // The typed or picked name confirmed. True with the whole path when it answers the dialog;
  // false when it went into a folder (the name field then empties) or was refused (Problem()
  // says why).
  bool Confirm(std::string* path);
  const std::string& Problem() const { return problem_; }

  // Whether a file name passes a pattern list ("*.png;*.bmp"; "*.*" and an empty list pass
  // everything), without regard to case.
  static bool Matches(const std::string& patterns, const std::string& name);

 private:
  void List();
  std::string Resolve(const std::string& name) const;

  bool saving_;
  std::string folder_;
  std::string name_;
  std::string problem_;
  std::vector<std::pair<std::string, std::string>> filters_;
  int filter_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace host::dialog
