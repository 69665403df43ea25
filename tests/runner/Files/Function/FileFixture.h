#pragma once
// The "File.." group registered over a game folder of its own (see GameFolderFixture.h), the
// console lines of each test, and calls of its built-ins by name as a script makes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_File.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Support/DsFixture.h"

namespace filetest {

inline std::string g_Log;

class FileTest : public gamefolder::GameFolderTest<ObjectTest> {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        File_RegisterBuiltins();
        g_Log.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Log += text; });
    }
    void TearDown() override {
        CloseAllOpenFiles();
        Value closed;
        Call("ini_close", closed, {});
        ConsoleRouting_SetOverlaySink(nullptr);
        GameFolderTest::TearDown();
    }

    void Call(const char* name, Value& out, std::vector<const RValue*> args) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers(args.size());
        for (size_t i = 0; i < args.size(); ++i) pointers[i] = const_cast<RValue*>(args[i]);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data());
    }
    // A built-in whose result is none.
    void Do(const char* name, std::vector<const RValue*> args) {
        Value out;
        Call(name, out, args);
    }
    double Num(const char* name, std::vector<const RValue*> args = {}) {
        Value out;
        Call(name, out, args);
        return RValue_ToReal(&out.v);
    }
    std::string Text(const char* name, std::vector<const RValue*> args) {
        Value out;
        Call(name, out, args);
        return RValue_StringOrEmpty(&out.v);
    }
    std::string Error(const char* name, std::vector<const RValue*> args) {
        Value out;
        return ErrorFrom([&] { Call(name, out, args); });
    }
    double Open(const char* opener, const char* file) {
        Str n(file);
        return Num(opener, {&n.v});
    }
    double Handle(double h, const char* name) {
        Real r(h);
        return Num(name, {&r.v});
    }
    std::string Saved(const char* name) { return testsupport::ReadFile(save / name); }
};

} // namespace filetest
