#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "runner/Files/Extension/ExtensionData.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

class RegistryTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        ForgetExtensions();
    }
    void TearDown() override {
        Function_FreeAll();
        ForgetExtensions();
        RuntimeTest::TearDown();
    }
};

void F_A(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, 1); }
void F_B(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&result, 2); }

TEST_F(RegistryTest, RowsInRegistrationOrderAndLookupByName) {
    Function_Add("alpha", F_A, 1, false);
    Function_Add("beta", F_B, -1, true);
    int32_t id = 7;
    ASSERT_TRUE(Function_Find("beta", &id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(Function_Find("Beta", &id)); // case-sensitive
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find(nullptr, &id));
    EXPECT_EQ(id, -1);
    id = 3;
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_EQ(id, -1);

    const char* name = "untouched";
    BuiltinFunction impl = nullptr;
    int32_t argc = 99;
    Function_GetInfo(0, &name, &impl, &argc);
    EXPECT_STREQ(name, "alpha");
    EXPECT_EQ(impl, &F_A);
    EXPECT_EQ(argc, 1);
    for (int32_t bad : {-1, 2}) {
        const char* n = "untouched";
        int32_t a = 99;
        Function_GetInfo(bad, &n, nullptr, &a);
        EXPECT_STREQ(n, "untouched");
        EXPECT_EQ(a, 99);
    }
    EXPECT_EQ(Function_FindByImplementation(F_B), 1);
    EXPECT_EQ(Function_GetName(0), std::string("alpha"));
}

TEST_F(RegistryTest, ReplaceKeepsNameCountAndIndex) {
    Function_Add("alpha", F_A, 3, false);
    Function_Replace("alpha", F_B);
    Function_Replace("never", F_A); // unknown: nothing happens
    EXPECT_EQ(g_BuiltinFunctionCount, 1);
    EXPECT_STREQ(g_BuiltinFunctions[0].name, "alpha");
    EXPECT_EQ(g_BuiltinFunctions[0].implementation, &F_B);
    EXPECT_EQ(g_BuiltinFunctions[0].argumentCount, 3);
}

TEST_F(RegistryTest, GrowsByFiveHundredRows) {
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back("fn_" + std::to_string(i));
    Function_Add(names[0].c_str(), F_A, 0, false);
    EXPECT_EQ(Function_Capacity(), 500);
    for (int i = 1; i < 501; ++i) Function_Add(names[i].c_str(), F_A, 0, false);
    EXPECT_EQ(Function_Capacity(), 1000);
    EXPECT_EQ(g_BuiltinFunctionCount, 501);
    for (int i : {0, 250, 499, 500}) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(names[i].c_str(), &id));
        EXPECT_EQ(id, i);
        EXPECT_EQ(g_BuiltinFunctions[id].name, names[i].c_str()); // the text is not copied
    }
    Function_FreeAll();
    EXPECT_EQ(Function_Capacity(), 0);
    EXPECT_EQ(g_BuiltinFunctionCount, 0);
    int32_t id = 0;
    EXPECT_FALSE(Function_Find(names[3].c_str(), &id)); // no name outlives its row
    Function_Replace(names[3].c_str(), F_B);               // and nothing is written
}

TEST_F(RegistryTest, DuplicateNameAppendsThenRaises) {
    Function_Add("dup", F_A, 0, false);
    EXPECT_EQ(ErrorFrom([] { Function_Add("dup", F_B, 2, false); }),
              "Function_Add being called twice for the same function name dup");
    ASSERT_EQ(g_BuiltinFunctionCount, 2);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("dup", &id));
    EXPECT_EQ(id, 1); // the newest row
    EXPECT_EQ(g_BuiltinFunctions[1].implementation, &F_B);
}

TEST_F(RegistryTest, ExtensionFunctionsHideBuiltins) {
    Function_Add("shared", F_A, 0, false);
    std::vector<uint8_t> image;
    ASSERT_TRUE(LoadExtensionImage(image, {ScriptFunctionsPackage("pkg", {{"shared", 0}})}));
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("shared", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE); // extension function 0 is a valid id
    EXPECT_STREQ(Function_GetName(id), "shared");
}

} // namespace
