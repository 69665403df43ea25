#pragma once
// Tests of the resource built-ins: the game and resource groups registered over the command
// fixture's room, objects and sprites, with a script table loaded from a written SCPT chunk.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Script/Script_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/Language/Language_Manager.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Function/GameFixture.h"

class ResourceTest : public GameBuiltinTest {
protected:
    std::vector<std::vector<uint8_t>> images;

    void SetUp() override {
        GameBuiltinTest::SetUp();
        InitFunctions_Resource();
        PendingNewCount = 0;
    }
    void TearDown() override {
        TagManager_Free();
        Language_Free();
        if (Script_Count() > 0) Script_Free();
        Code_FreeTable();
        Code_ClearCompiledGame();
        GameData_SetImage(nullptr, 0);
        Function_FreeAll();
        GameBuiltinTest::TearDown();
    }

    static RValue Str(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitConstString(&v, text);
        return v;
    }
    static RValue Undefined() {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        return v;
    }
    std::string ResultText() {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_STRING);
        return RValue_StringOrEmpty(&result.v);
    }
    // The (tag, index) of a reference result; (0, -1) for any other value.
    std::pair<int32_t, int32_t> ResultRef() {
        if (RValue_Kind(&result.v) != VALUE_REF) return {0, -1};
        return {Ref_Tag(result->v64), Ref_Index(result->v64)};
    }

    // Builds the writer's file, makes it the data image and hands the named chunk to the reader.
    // Earlier images stay alive: what was read from them may point into them.
    bool LoadChunk(datafile::Writer& w, const char* tag,
                   bool (*reader)(const uint8_t* payload, uint32_t length, const uint8_t* image)) {
        images.push_back(w.Build());
        std::vector<uint8_t>& image = images.back();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) return reader(&image[at + 8], length, image.data());
            at += 8 + length;
        }
        ADD_FAILURE() << "no " << tag << " chunk";
        return false;
    }

    // The SCPT chunk of these script names (each bound to the compiled function of that name
    // when the scripts are prepared); an empty name leaves the index without a script.
    void LoadScripts(const std::vector<std::string>& names) {
        datafile::Writer w;
        auto& chunk = w.Chunk("SCPT");
        chunk.U32(static_cast<uint32_t>(names.size()));
        std::vector<datafile::Label> labels;
        for (const auto& name : names) {
            labels.push_back(w.NewLabel());
            if (name.empty()) chunk.U32(0);
            else chunk.Ref(labels.back());
        }
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty()) chunk.Place(labels[i]).String(names[i]).I32(static_cast<int32_t>(i));
        ASSERT_TRUE(LoadChunk(w, "SCPT", Script_LoadChunk));
    }
};
