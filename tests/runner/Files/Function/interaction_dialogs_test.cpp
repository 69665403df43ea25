// The dialog built-ins over the scripted form of the host's dialogs: modal answers, the queue of
// asynchronous dialogs and their event-63 maps, text limits, the file choosers with the file
// sandbox, and the plain built-ins around them.
#include <unistd.h>

#include <filesystem>

#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "common/TestFiles.h"
#include "host/window/Window.h"
#include "runner/Files/Function/InteractionFixture.h"

namespace {

using namespace interactiontest;
using host::dialog::Kind;

TEST_F(InteractionTest, QueuedMessagesShowOneAtATimeInOrder) {
    double first = Num("show_message_async", {Tx("one")});
    double second = Num("show_message_async", {Rv(2)});
    EXPECT_NE(first, second);
    auto shown = host::dialog::TakeShown();
    ASSERT_EQ(shown.size(), 1u);  // the second waits
    EXPECT_EQ(shown[0].kind, Kind::Message);
    EXPECT_EQ(shown[0].text, "one");
    EXPECT_EQ(shown[0].caption, "Made with Kilnworks");

    Frame();  // nobody answered: nothing happens
    EXPECT_TRUE(g_Events.empty());
    host::dialog::QueueAnswer(Answer(1));
    Frame();
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0], (Map{{"id", NumText(first)}, {"status", "1"}}));
    shown = host::dialog::TakeShown();
    ASSERT_EQ(shown.size(), 1u);  // opened when the first one's event was delivered
    EXPECT_EQ(shown[0].text, "2");

    host::dialog::QueueAnswer(Answer(1));
    Frame();
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(std::stod(g_Events[1]["id"]), second);
    EXPECT_EQ(g_DialogQueue, nullptr);
}

TEST_F(InteractionTest, QueuedInputDeliversTextValueAndStatus) {
    struct Case {
        host::dialog::Response answer;
        Map expected;
    } cases[] = {
        {Answer(0, "ignored"), {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {Answer(1, "12abc"), {{"result", "12abc"}, {"value", "12"}, {"status", "1"}}},
        {Answer(1, "  -2.5e1x"), {{"result", "  -2.5e1x"}, {"value", "-25"}, {"status", "1"}}},
        {Answer(1, "0x10"), {{"result", "0x10"}, {"value", "0"}, {"status", "1"}}},
    };
    for (const Case& c : cases) {
        g_Events.clear();
        double id = Num("get_string_async", {Tx("Name?"), Rv(10)});
        auto shown = host::dialog::TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, Kind::Input);
        EXPECT_EQ(shown[0].text, "Name?");
        EXPECT_EQ(shown[0].value, "10");
        host::dialog::QueueAnswer(c.answer);
        Frame();
        ASSERT_EQ(g_Events.size(), 1u) << c.answer.text;
        Map expected = c.expected;
        expected["id"] = NumText(id);
        EXPECT_EQ(g_Events[0], expected) << c.answer.text;
    }
}

TEST_F(InteractionTest, QueuedQuestionAndLoginMaps) {
    Num("show_question_async", {Tx("Sure?")});
    host::dialog::QueueAnswer(Answer(1066));
    Frame();
    Num("show_question_async", {Tx("Really?")});
    host::dialog::QueueAnswer(Answer(1067));
    Frame();
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0]["result"], "1");
    EXPECT_EQ(g_Events[0]["value"], "1");
    EXPECT_EQ(g_Events[0]["status"], "1");
    EXPECT_EQ(g_Events[1]["result"], "");
    EXPECT_EQ(g_Events[1]["value"], "0");
    EXPECT_EQ(g_Events[1]["status"], "0");
    EXPECT_NE(g_Log.find("Finished dialog - IDOK\n"), std::string::npos);
    EXPECT_NE(g_Log.find("Finished dialog - IDCANCEL\n"), std::string::npos);

    struct Case {
        host::dialog::Response answer;
        const char *user, *password, *status;
    } logins[] = {
        {Answer(1, "ab", ""), "ab", "", "3"},
        {Answer(1, "user", "secret"), "user", "secret", "5"},
        {Answer(1, "", "secret"), "", "secret", "0"},
        {Answer(0, "typed", "typed"), "", "", "0"},
    };
    for (const Case& c : logins) {
        g_Events.clear();
        host::dialog::TakeShown();
        Num("get_login_async", {Tx("me"), Tx("pw")});
        auto shown = host::dialog::TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, Kind::Login);
        EXPECT_EQ(shown[0].value, "me");
        EXPECT_EQ(shown[0].value2, "pw");
        host::dialog::QueueAnswer(c.answer);
        Frame();
        ASSERT_EQ(g_Events.size(), 1u);
        EXPECT_EQ(g_Events[0]["username"], c.user);
        EXPECT_EQ(g_Events[0]["password"], c.password);
        EXPECT_EQ(g_Events[0]["status"], c.status);
    }
}

TEST_F(InteractionTest, ModalInputAndQuestion) {
    host::dialog::QueueAnswer(Answer(0));
    EXPECT_EQ(Call("get_integer", {Tx("How many?"), Rv(10)}), "undefined");
    auto shown = host::dialog::TakeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].value, "10");

    host::dialog::QueueAnswer(Answer(1, "12abc"));
    EXPECT_EQ(Num("get_integer", {Tx("How many?"), Rv(10)}), 12);
    host::dialog::QueueAnswer(Answer(0));
    EXPECT_EQ(Call("get_string", {Tx("Name?"), Tx("x")}), "");
    host::dialog::QueueAnswer(Answer(1, "Ann"));
    EXPECT_EQ(Call("get_string", {Tx("Name?"), Tx("x")}), "Ann");

    host::dialog::QueueAnswer(Answer(1066));
    EXPECT_EQ(Num("show_question", {Rv(3.5)}), 1);
    host::dialog::QueueAnswer(Answer(1067));
    EXPECT_EQ(Num("show_question", {Tx("q")}), 0);
    host::dialog::QueueAnswer(Answer(1));
    EXPECT_EQ(Call("show_message", {Rv(3.5)}), "undefined");
    shown = host::dialog::TakeShown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[3].text, "3.50");
    EXPECT_EQ(shown[5].kind, Kind::Message);
    EXPECT_EQ(shown[5].text, "3.50");
}

TEST_F(InteractionTest, AnswersAreCutToTheEditAndBufferLimits) {
    const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units, four bytes
    struct Case {
        std::string typed, kept;
    } cases[] = {
        {std::string(5000, 'a'), std::string(4096, 'a')},
        {[&] { std::string s; for (int i = 0; i < 3000; ++i) s += smile; return s; }(),
         [&] { std::string s; for (int i = 0; i < 2048; ++i) s += smile; return s; }()},
        {std::string(4095, 'a') + smile, std::string(4095, 'a')},  // a pair never splits
    };
    for (const Case& c : cases) {
        host::dialog::QueueAnswer(Answer(1, c.typed));
        EXPECT_EQ(Call("get_string", {Tx("?"), Tx("")}), c.kept) << c.typed.size();
    }
}

TEST_F(InteractionTest, PromptLinesAreCounted) {
    struct Case {
        const char* prompt;
        int32_t columns, lines;
    } cases[] = {
        {"", 60, 0},
        {"one", 60, 2},
        {"one\ntwo", 60, 3},
        {"one\n", 60, 1},
        {"aaa bbb ccc", 7, 2 + 1},
        {"abcdefghij", 4, 3 + 1},
    };
    for (const Case& c : cases) EXPECT_EQ(FitDialogToPrompt(c.prompt, c.columns), c.lines) << c.prompt;
}

TEST_F(InteractionTest, FileChoosersKeepTheFolderAndOpenTheSandboxForThatFileOnly) {
    std::filesystem::path outside = testsupport::ScratchFolder("dialog_files_");
    gamefolder::WriteBytes(outside / "notes.txt", "hello\n");
    gamefolder::WriteBytes(outside / "other.txt", "no\n");
    char* before = getcwd(nullptr, 0);

    // Browsed elsewhere, then cancelled: no path, the same folder.
    host::dialog::QueueAnswer(Answer(0), outside.string());
    EXPECT_EQ(Call("get_open_filename", {Tx("Text|*.txt"), Tx("")}), "");
    char* after = getcwd(nullptr, 0);
    EXPECT_STREQ(after, before);
    std::free(after);

    const std::string chosen = (outside / "notes.txt").string();
    EXPECT_LT(Num("file_text_open_read", {Tx(chosen.c_str())}), 0);
    host::dialog::QueueAnswer(Answer(1, chosen), outside.string());
    EXPECT_EQ(Call("get_open_filename_ext", {Tx("Text|*.txt|All|*.*"), Tx("n.txt"), Tx("/x"), Tx("Pick")}),
              chosen);
    auto shown = host::dialog::TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Open");
    EXPECT_EQ(shown[1].caption, "Pick");
    EXPECT_EQ(shown[1].folder, "/x");
    EXPECT_EQ(shown[1].value, "n.txt");
    ASSERT_EQ(shown[1].filters.size(), 2u);
    EXPECT_EQ(shown[1].filters[1], (std::pair<std::string, std::string>{"All", "*.*"}));
    after = getcwd(nullptr, 0);
    EXPECT_STREQ(after, before);
    std::free(after);

    double file = Num("file_text_open_read", {Tx(chosen.c_str())});
    ASSERT_GE(file, 0);
    EXPECT_EQ(Call("file_text_read_string", {Rv(file)}), "hello");
    Num("file_text_close", {Rv(file)});
    // Only that file: its neighbour stays out of reach.
    EXPECT_LT(Num("file_text_open_read", {Tx((outside / "other.txt").c_str())}), 0);
    std::free(before);
}

TEST_F(InteractionTest, SaveChooserAddsTheFilterExtension) {
    std::filesystem::path outside = testsupport::ScratchFolder("dialog_save_");
    struct Case {
        const char *filter, *typed, *path;
    } cases[] = {
        {"Images|*.png", "pic", "pic.png"},
        {"Images|*.png", "pic.jpg", "pic.jpg"},
        {"Images|*.png;*.bmp|All|*.*", "pic", "pic.png"},
        {"All files", "pic", "pic"},
    };
    for (const Case& c : cases) {
        host::dialog::QueueAnswer(Answer(1, (outside / c.typed).string()));
        EXPECT_EQ(Call("get_save_filename", {Tx(c.filter), Tx("")}), (outside / c.path).string()) << c.filter;
        EXPECT_TRUE(FilePathList_ContainsExact(&WriteFileList, (outside / c.path).c_str()));
    }
    EXPECT_FALSE(FilePathList_MatchesPrefix(&WriteFileList, (outside / "else.png").c_str()));
}

TEST_F(InteractionTest, ShowErrorRaisesTheTextLiterally) {
    EXPECT_EQ(ErrorFrom([] { Call("show_error", {Tx("100% %s sure"), Rv(0)}); }), "100% %s sure");
    EXPECT_EQ(ErrorFrom([] { Call("show_error", {Tx("abort"), Rv(1)}); }), "abort");
}

TEST_F(InteractionTest, InfoBuiltinsLogAndClearInput) {
    IO_Init();
    IO_StartStep();
    IO_OnKeyDown(65, false);
    IO_StartStep();
    ASSERT_TRUE(IO_KeyDown(65));
    Call("show_info");
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(Num("load_info", {Tx("x")}), 0);
    EXPECT_EQ(g_Log, "show_info(str) not supported\nload_info(str) not supported\n");
}

TEST_F(InteractionTest, AnAnswerForARequestNoLongerLiveIsIgnored) {
    CompleteDialogRequest(999999, 1, MemoryManager_Strdup("late"));
    CompleteLoginRequest(999999, 0, MemoryManager_Strdup(""));
    Frame();
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(InteractionTest, TheCompositionWindowMovesOnlyWithAnInputContext) {
    Call("keyboard_virtual_set_position", {Rv(12), Rv(34)});
    int32_t x = 0, y = 0;
    host::window::GetCompositionPosition(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    Call("keyboard_virtual_hide");
    Call("keyboard_virtual_set_position", {Rv(50), Rv(60)});
    host::window::GetCompositionPosition(&x, &y);
    EXPECT_EQ(x, 12);
    Call("keyboard_virtual_show", {Rv(0), Rv(0), Rv(0), Rv(0)});
}

} // namespace
