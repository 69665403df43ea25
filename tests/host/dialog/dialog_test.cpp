// The host's dialogs on the scripted form and on the no-window form (standard input is not a
// terminal under the test runner, so nothing is read from it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "common/TestFiles.h"
#include "host/dialog/Dialog.h"
#include "host/dialog/FileChooser.h"
#include "host/window/Window.h"

namespace {

using namespace host::dialog;

Request Box(std::vector<Button> buttons, int noWindow, bool terminal = true) {
  Request r;
  r.kind = Kind::Buttons;
  r.caption = "Title";
  r.text = "Text";
  r.buttons = std::move(buttons);
  r.noWindowAnswer = noWindow;
  r.terminal = terminal;
  return r;
}

TEST(DialogScripted, RecordsRequestsAndAnswersInOrder) {
  UseScriptedAnswers();
  Response yes;
  yes.button = 7;
  QueueAnswer(yes);
  EXPECT_EQ(Show(Box({{7, "Yes"}, {8, "No"}}, 8)).button, 7);
  // An empty queue: the box's negative answer, a dialog's cancel.
  EXPECT_EQ(Show(Box({{7, "Yes"}, {8, "No"}}, 8)).button, 8);
  Request input;
  input.kind = Kind::Input;
  EXPECT_EQ(Show(input).button, 0);
  auto shown = TakeShown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Title");
  EXPECT_TRUE(TakeShown().empty());
  UseRealForms();
}

TEST(DialogScripted, AModelessDialogWaitsForItsAnswer) {
  UseScriptedAnswers();
  int calls = 0;
  Response got;
  struct Sink {
    int* calls;
    Response* got;
  } sink{&calls, &got};
  Request message;
  OpenModeless(message, [](void* c, const Response& r) {
    auto* s = static_cast<Sink*>(c);
    ++*s->calls;
    *s->got = r;
  }, &sink);
  EXPECT_TRUE(ModelessOpen());
  Pump();
  EXPECT_EQ(calls, 0);
  Response ok;
  ok.button = 1;
  QueueAnswer(ok);
  Pump();
  Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.button, 1);
  EXPECT_FALSE(ModelessOpen());
  UseRealForms();
}

TEST(DialogScripted, ASavedNameWithoutAnExtensionGetsTheDefaultOne) {
  UseScriptedAnswers();
  Request save;
  save.kind = Kind::SaveFile;
  save.defaultExtension = "png";
  for (auto [typed, path] : {std::pair{"/a.b/pic", "/a.b/pic.png"}, {"/a/pic.jpg", "/a/pic.jpg"}}) {
    Response r;
    r.button = 1;
    r.text = typed;
    QueueAnswer(r);
    EXPECT_EQ(Show(save).text, path);
  }
  UseRealForms();
}

class DialogNoWindow : public ::testing::Test {
 protected:
  void SetUp() override { host::window::Initialise(host::window::Backend::NoWindow); }
  void TearDown() override { host::window::Shutdown(); }
};

TEST_F(DialogNoWindow, TextsGoToStandardErrorAndAnswersAreNegative) {
  struct Case {
    Request request;
    int answer;
  } cases[] = {
      {Request{}, 1},                                      // a message: OK
      {Box({{1066, "Yes"}, {1067, "No"}}, 1067), 1067},     // a question: No
      {Box({{3, "Abort"}, {4, "Ignore"}}, 3, false), 3},   // the error form: Abort
      {Box({{1, "A"}, {2, "B"}}, -1), -2},                 // no default: closed
  };
  for (Case& c : cases) {
    c.request.caption = "Title";
    c.request.text = "Text";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Show(c.request).button, c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: Text\n");
  }
  for (Kind kind : {Kind::Input, Kind::Login, Kind::OpenFile, Kind::SaveFile}) {
    Request r;
    r.kind = kind;
    r.value = "default";
    testing::internal::CaptureStderr();
    Response answer = Show(r);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(answer.text, "");
  }
}

// The file chooser's model: a folder of its own, "..", the filter, and what a confirmed name
// does.
class FileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchFolder("chooser_");
    std::filesystem::create_directories(dir_ / "Sub");
    for (const char* name : {"b.PNG", "a.png", "c.txt", "noext", ".hidden.png"}) std::ofstream(dir_ / name) << "x";
    std::ofstream(dir_ / "Sub" / "inner.png") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Request Chooser(Kind kind, std::vector<std::pair<std::string, std::string>> filters) const {
    Request r;
    r.kind = kind;
    r.folder = dir_.string();
    r.filters = std::move(filters);
    return r;
  }
  static std::vector<std::string> Names(const FileChooser& c) {
    std::vector<std::string> out;
    for (const auto& e : c.Entries()) out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
  }
  std::filesystem::path dir_;
};

TEST_F(FileChooserTest, ListsFoldersThenTheFilesTheFilterLetsThrough) {
  FileChooser c(Chooser(Kind::OpenFile, {{"Images", "*.png;*.bmp"}, {"All", "*.*"}, {"Text", "*.TXT"}}));
  EXPECT_EQ(c.Folder(), dir_.string());
  EXPECT_EQ(Names(c), (std::vector<std::string>{"../", "Sub/", "a.png", "b.PNG"}));
  c.SetFilter(1);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"../", "Sub/", "a.png", "b.PNG", "c.txt", "noext"}));
  c.SetFilter(2);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"../", "Sub/", "c.txt"}));
  EXPECT_EQ(c.FilterLabel(2), "Text");
  // No filter at all: every file.
  FileChooser all(Chooser(Kind::OpenFile, {}));
  EXPECT_EQ(all.Entries().size(), 6u);
  // At the root there is nothing above.
  Request root = Chooser(Kind::OpenFile, {});
  root.folder = "/";
  EXPECT_NE(Names(FileChooser(root)).at(0), "../");
}

TEST_F(FileChooserTest, ConfirmedNamesGoIntoFoldersOrAnswerWithTheWholePath) {
  char* before = getcwd(nullptr, 0);
  FileChooser open(Chooser(Kind::OpenFile, {{"Images", "*.png"}}));
  std::string path;
  open.SetName("Sub");
  EXPECT_FALSE(open.Confirm(&path));  // into the folder, the name field emptied
  EXPECT_EQ(open.Folder(), (dir_ / "Sub").string());
  EXPECT_EQ(open.Name(), "");
  EXPECT_EQ(Names(open), (std::vector<std::string>{"../", "inner.png"}));
  open.SetName("missing.png");
  EXPECT_FALSE(open.Confirm(&path));
  EXPECT_EQ(open.Problem(), "File not found: missing.png");
  open.SetName("../c.txt");  // a typed file passes whatever the filter
  ASSERT_TRUE(open.Confirm(&path));
  EXPECT_EQ(path, (dir_ / "c.txt").string());
  EXPECT_TRUE(open.Enter(".."));
  EXPECT_EQ(open.Folder(), dir_.string());
  EXPECT_FALSE(open.Enter("a.png"));

  FileChooser save(Chooser(Kind::SaveFile, {{"Images", "*.png"}}));
  save.SetName("new");
  ASSERT_TRUE(save.Confirm(&path));  // saving needs no file yet
  EXPECT_EQ(path, (dir_ / "new").string());
  save.SetName("nowhere/new.png");
  EXPECT_FALSE(save.Confirm(&path));
  EXPECT_EQ(save.Problem(), "Folder not found: nowhere/new.png");
  // Browsing leaves the process where it was.
  char* after = getcwd(nullptr, 0);
  EXPECT_STREQ(before, after);
  std::free(before);
  std::free(after);
}

}  // namespace
