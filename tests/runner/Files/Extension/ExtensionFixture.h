#pragma once
// Tests of extension packages with a real shared object: the test library is copied into the
// game folder under the names a case needs, and a data file with an EXTN chunk is pre-scanned
// (which loads and binds the native files). The same library instance is then reachable through
// Lib() for the getters that report what the runner handed in.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Native.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Runner/LoadFixture.h"

using Package = datafile::Writer::ExtensionPackageEntry;
using ExtFile = datafile::Writer::ExtensionFileEntry;
using ExtFunction = datafile::Writer::ExtensionFunctionEntry;
using ExtOption = datafile::Writer::ExtensionOptionEntry;

class ExtensionTest : public gamefolder::GameFolderTest<LoadTest> {
protected:
    std::vector<void*> opened;

    void SetUp() override {
        GameFolderTest::SetUp();
        Extension_FreeAll();
        External_FreeAll();
    }
    void TearDown() override {
        for (void* handle : opened) dlclose(handle);
        Extension_FreeAll();
        External_FreeAll();
        GameFolderTest::TearDown();
    }
    // The test library in the game folder under `name`. Names are chosen per test: a library
    // with thread-local data stays loaded for the life of the process.
    void Install(const std::string& name) {
        std::filesystem::copy_file(KW_TEST_EXTENSION, bundle / name, std::filesystem::copy_options::overwrite_existing);
        bundleFiles.push_back(name);
    }
    std::string Path(const std::string& name) const { return (bundle / name).string(); }
    // Pre-scans a data file with these packages; the pre-scan's error text.
    std::string LoadPackages(const std::vector<Package>& packages) {
        datafile::Writer w;
        w.Extensions(packages);
        Use(w);
        return PreScan();
    }
    // A symbol of the library already loaded from the game folder under `name`.
    template <typename T>
    T Lib(const std::string& name, const char* symbol) {
        void* handle = dlopen(Path(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return nullptr;
        opened.push_back(handle);
        return reinterpret_cast<T>(dlsym(handle, symbol));
    }
    static ExtFunction Function(const std::string& name, int32_t id, std::vector<int32_t> kinds, int32_t returns = 2,
                                const std::string& external = "") {
        ExtFunction f;
        f.name = name;
        f.id = id;
        f.kinds = std::move(kinds);
        f.returnKind = returns;
        f.externalName = external.empty() ? name : external;
        return f;
    }
    // Calls extension function `id` with the values given.
    static void CallExtension(int32_t id, std::vector<RValue> args, RValue* result) {
        Extension_Call(nullptr, nullptr, id, static_cast<int32_t>(args.size()), args.data(), result);
        for (RValue& a : args) RValue_Release(&a);
    }
    static RValue RealArg(double d) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue TextArg(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_SetString(&v, text);
        return v;
    }
};
