// Skeleton drawing beyond the golden frames: the tint-black uniform's uploads and the batch
// flushes they cost, the shared world-vertex buffer, time to frame in draw_skeleton_time, and a
// copy of an instance's skeleton drawn without changing the instance.
#include <cstdint>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "SkeletonDrawScene.h"

namespace skeleton_draw {
namespace {

Page WhitePage() {
    Page p(16, 16);
    p.Fill(0, 0, 16, 16, 255, 255, 255);
    return p;
}

class SkeletonDrawTest : public SkeletonDrawScene {
protected:
    int32_t figure = -1;
    void SetUp() override {
        SkeletonDrawScene::SetUp();
        Target(64, 64, eSurfaceFormat_RGBA8, false);
        figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    }
    std::vector<uint8_t> Pixels() {
        GR_Batch_Flush();
        uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, width, height);
        std::vector<uint8_t> out(px, px + size_t(width) * size_t(height) * 4);
        MemoryManager_Free(px);
        return out;
    }
    // The draw calls one skeleton draw costs, its batch flushed at the end.
    int32_t Draws(double frame) {
        GR_Batch_Flush();
        const int32_t before = g_Batch.drawCount;
        DrawSkeleton(figure, "wave", "default", frame, 32, 60);
        GR_Batch_Flush();
        return g_Batch.drawCount - before;
    }
    static std::vector<float> Uniform(int32_t shader) {
        const Shader* s = Shader_Get(shader);
        const CompiledShader* c = g_CompiledShaders[size_t(s->compiledIndex)];
        const int32_t u = Shader_GetUniform(s, kSkeletonTintBlackUniform);
        std::vector<float> out(4);
        std::memcpy(out.data(), c->uniforms[size_t(u)].data, 16);
        return out;
    }
    static void Poke(int32_t shader, float value) {
        UseShader(shader);
        const float sentinel[4] = {value, value, value, value};
        Shader_SetUniformFArray(Shader_GetUniform(Shader_Get(shader), kSkeletonTintBlackUniform), 4, sentinel);
    }
};

// The figure's slots in draw order: torso and arm without dark colour, the flag and the head with
// their own, then two bounding boxes without. Each change of the four values costs a flush.
TEST_F(SkeletonDrawTest, TintBlackUploadsOnlyWhenTheValuesOrTheShaderChange) {
    LoadShaders({TintBlackShader("shd_a", true), TintBlackShader("shd_plain", false), TintBlackShader("shd_b", true)});
    const std::vector<float> last = {0, 0, 0, 1};  // the bounding boxes' values, last in draw order

    UseShader(1);
    EXPECT_EQ(Draws(0), 1) << "a shader without the uniform: one batch, no upload";
    EXPECT_EQ(Skeleton_TintBlackState.uniform, -1);

    UseShader(0);
    EXPECT_EQ(Draws(0), 3) << "torso and arm, the flag, the head";
    EXPECT_EQ(Uniform(0), last);
    Poke(0, 7);
    EXPECT_EQ(Draws(0), 3);
    EXPECT_EQ(Uniform(0), last) << "the boxes follow the head's values: uploaded again";
    UseShader(-1);
    EXPECT_EQ(Draws(0), 1) << "no shader: no uniform, no flush";
}

// A skeleton whose slots all show the same values uploads once per change of shader (even when
// the values equal what the last shader got), and then not at all; the upload comes before any
// vertex, so the skeleton stays one batch.
TEST_F(SkeletonDrawTest, EqualValuesAreUploadedOncePerShaderChange) {
    LoadShaders({TintBlackShader("shd_a", true), TintBlackShader("shd_plain", false), TintBlackShader("shd_b", true)});
    const int32_t swatches = SkeletonSprite("spr_swatches", R"({"bones": [{"name": "root"}],
      "slots": [{"name": "a", "bone": "root", "attachment": "a", "dark": "204060"},
                {"name": "b", "bone": "root", "attachment": "b", "dark": "204060"}],
      "skins": [{"name": "default", "attachments": [{"slot": "a", "name": "a", "path": "swatch"},
                                                    {"slot": "b", "name": "b", "path": "swatch", "x": 8}]}]})",
                                            "page plain.png\nsize 16 16\nregion swatch\nbounds 0 0 16 16\n",
                                            {WhitePage()});
    UseShader(0);
    auto draws = [&] {
        GR_Batch_Flush();
        const int32_t before = g_Batch.drawCount;
        DrawSkeleton(swatches, "", "default", 0, 32, 32, 1, 1, 0, 0xFFFFFF, 0.5);
        GR_Batch_Flush();
        return g_Batch.drawCount - before;
    };
    EXPECT_EQ(draws(), 1);
    const std::vector<float> values = {0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 0.5f};
    EXPECT_EQ(Uniform(0), values);
    const std::vector<float> sentinel(4, 3.0f);
    Poke(0, 3);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(Uniform(0), sentinel) << "nothing changed: no upload";
    Poke(2, 3);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(Uniform(2), values) << "another shader: uploaded though the values are the same";
    Poke(2, 3);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(Uniform(2), sentinel);
    UseShader(1);
    EXPECT_EQ(draws(), 1);
    Poke(2, 3);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(Uniform(2), values) << "back from a shader without the uniform: uploaded once";
    UseShader(-1);
}

TEST_F(SkeletonDrawTest, TheVertexBufferGrowsToPowersOfTwoAndNeverShrinks) {
    float* a = Skeleton_GetVertexBuffer(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 128, 0u);
    const int32_t start = Skeleton_VertexBuffer.capacity;
    EXPECT_GE(start, 4);
    EXPECT_EQ(start & (start - 1), 0);
    EXPECT_EQ(Skeleton_GetVertexBuffer(start), a);
    float* b = Skeleton_GetVertexBuffer(start + 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Skeleton_VertexBuffer.capacity, start * 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 128, 0u);
    EXPECT_EQ(Skeleton_GetVertexBuffer(2), b);
    EXPECT_EQ(Skeleton_VertexBuffer.capacity, start * 2);
    b[2 * start * 2 - 1] = 1;  // the last float of the grown buffer is writable
}

// 0.2425 s at 60 frames per second is 14.55 frames, which rounds to frame 15 (0.2375 s to 14); a skeleton without
// animations draws nothing.
TEST_F(SkeletonDrawTest, DrawSkeletonTimeRoundsToTheNearestFrame) {
    auto drawn = [&](const char* builtin, double value) {
        Clear(0, 0, 0);
        Run(builtin, {Real(figure), TextValue("wave"), TextValue("default"), Real(value), Real(32), Real(60), Real(1),
                      Real(1), Real(0), Real(0xFFFFFF), Real(1)});
        return Pixels();
    };
    EXPECT_EQ(drawn("draw_skeleton_time", 0.2425), drawn("draw_skeleton", 15));
    EXPECT_EQ(drawn("draw_skeleton_time", 0.2375), drawn("draw_skeleton", 14));
    EXPECT_NE(drawn("draw_skeleton", 14), drawn("draw_skeleton", 15));

    const int32_t still = SkeletonSprite("spr_still", R"({"bones": [{"name": "root"}],
      "slots": [{"name": "a", "bone": "root", "attachment": "a"}],
      "skins": [{"name": "default", "attachments": [{"slot": "a", "name": "a", "path": "swatch"}]}]})",
                                         "page plain.png\nsize 16 16\nregion swatch\nbounds 0 0 16 16\n",
                                         {WhitePage()});
    Clear(0, 0, 0);
    const std::vector<uint8_t> empty = Pixels();
    Run("draw_skeleton_time", {Real(still), TextValue(""), TextValue("default"), Real(0.5), Real(32), Real(32),
                               Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(Pixels(), empty);
    Run("draw_skeleton", {Real(still), TextValue(""), TextValue("default"), Real(0), Real(32), Real(32), Real(1),
                          Real(1), Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_NE(Pixels(), empty) << "the same skeleton by frame is drawn, in its set-up pose";
}

// draw_skeleton_instance draws a copy with the given animation and frame; the instance keeps its
// own animation, frame and pose.
TEST_F(SkeletonDrawTest, DrawInstanceLeavesTheInstanceAsItWas) {
    CInstance* inst = new CInstance(32, 60, 100001, -1, false);
    inst->sprite_index = figure;
    CSkeletonInstance* state = inst->GetSkeletonInstance();
    ASSERT_NE(state, nullptr);
    state->Update(5, 1, 1, 0, nullptr, nullptr);
    const float time = state->time;
    const float armRotation = state->skeleton->FindBone("arm")->rotation;

    Clear(0, 0, 0);
    state->DrawInstance("wave", "default", 20, 32, 60, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint8_t> copy = Pixels();
    Clear(0, 0, 0);
    DrawSkeleton(figure, "wave", "default", 20, 32, 60);
    EXPECT_EQ(copy, Pixels());

    EXPECT_EQ(state->time, time);
    EXPECT_STREQ(state->GetAnimation(0), "wave");
    EXPECT_EQ(state->skeleton->FindBone("arm")->rotation, armRotation);
    delete inst;
}

} // namespace
} // namespace skeleton_draw
