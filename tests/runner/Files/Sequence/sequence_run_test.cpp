// A whole run of a small game on the no-window form and a virtual clock: a room whose sequence
// element drives an instance track (with a position track), a graphic track, a nested sequence
// and a particle track, and whose message keyframes raise "sequence event"s. The order of the
// events over 120 frames is read from the runner's output: the messages between the Begin Step
// and the Step of their frame, the driven instance where the sequence put it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "SequenceGame.h"
#include "common/RunnerProcess.h"
#include "datafile/DataFileWriter.h"
#include "datafile/ImageEncoders.h"
#include "datafile/ParticleWriter.h"
#include "datafile/RoomWriter.h"
#include "datafile/SequenceWriter.h"
#include "datafile/SpriteWriter.h"

namespace fs = std::filesystem;
using namespace seqgame;

namespace {

void WriteSprite(datafile::Writer& w) {
    datafile::Writer::PageItemEntry item;
    item.sourceWidth = item.boundingWidth = 16;
    item.sourceHeight = item.boundingHeight = 16;
    item.targetWidth = item.targetHeight = 16;
    item.label = w.NewLabel();
    w.PageItems({item});
    std::vector<uint32_t> pixels(16 * 16, 0xFF3080E0u);
    datafile::Writer::TextureEntry page;
    page.image = datafile::EncodePngImage(pixels.data(), 16, 16);
    page.width = page.height = 16;
    w.Textures({page});
    datafile::SpriteEntry s;
    s.name = "spr_box";
    s.width = s.height = 16;
    s.bboxRight = s.bboxBottom = 15;
    s.version = 1;
    s.frames = {item.label};
    datafile::WriteSprites(w, {s});
}

void WriteObjects(datafile::Writer& w) {
    std::vector<datafile::Writer::ObjectEntry> objects(OBJECT_COUNT);
    objects[OBJ_WATCHER].name = "obj_watcher";
    objects[OBJ_WATCHER].events = {{3, 1, ROW_WATCHER_BEGIN_STEP, true},
                                   {3, 0, ROW_WATCHER_STEP, true},
                                   {3, 2, ROW_WATCHER_END_STEP, true},
                                   {7, 76, ROW_WATCHER_BROADCAST, true}};
    objects[OBJ_ACTOR].name = "obj_actor";
    objects[OBJ_ACTOR].sprite = 0;
    objects[OBJ_ACTOR].events = {{3, 0, ROW_ACTOR_STEP, true}};
    w.Objects(objects);
}

datafile::SequenceKeyframeEntry Keyframe(float frame, float length, datafile::SequenceKeyEntry key) {
    datafile::SequenceKeyframeEntry k;
    k.frame = frame;
    k.length = length;
    k.keys = {key};
    return k;
}
datafile::SequenceKeyEntry Index(int32_t index) {
    datafile::SequenceKeyEntry key;
    key.index = index;
    return key;
}
datafile::SequenceTrackEntry Track(const char* kind, std::vector<datafile::SequenceKeyframeEntry> keyframes) {
    datafile::SequenceTrackEntry t;
    t.kind = kind;
    t.name = kind;
    t.keyframes = std::move(keyframes);
    return t;
}

// Sequence 0 loops over 60 frames at 60 frames per second: one frame per step at 60 steps per
// second. Its instance track moves its actor from x 10 at frame 0 to 69 at frame 59.
void WriteSequences(datafile::Writer& w) {
    datafile::SequenceEntry main;
    main.name = "seq_main";
    main.loopmode = 1;
    main.playbackSpeed = 60;
    main.length = 60;
    datafile::SequenceTrackEntry actor = Track("InstanceTrack", {Keyframe(0, 60, Index(OBJ_ACTOR))});
    datafile::SequenceTrackEntry position = Track("RealTrack", {});
    position.name = "position";
    position.subType = 14;
    position.interpolation = 1;
    for (auto [frame, x] : {std::pair{0.0f, 10.0f}, std::pair{59.0f, 69.0f}}) {
        datafile::SequenceKeyframeEntry k;
        k.frame = frame;
        k.length = 1;
        for (int32_t channel = 0; channel < 2; ++channel) {
            datafile::SequenceKeyEntry key;
            key.channel = channel;
            key.value = channel == 0 ? x : 20;
            k.keys.push_back(key);
        }
        position.keyframes.push_back(k);
    }
    actor.tracks = {position};
    main.tracks = {actor, Track("GraphicTrack", {Keyframe(0, 30, Index(0))}),
                   Track("SequenceTrack", {Keyframe(20, 30, Index(1))}),
                   Track("ParticleTrack", {Keyframe(0, 60, Index(0))})};
    datafile::SequenceKeyEntry hello;
    hello.messages = {"hello", "world"};
    datafile::SequenceKeyEntry late;
    late.messages = {"late"};
    main.messages = {Keyframe(10, 0, hello), Keyframe(45, 0, late)};

    datafile::SequenceEntry nested;
    nested.name = "seq_nested";
    nested.length = 10;
    nested.tracks = {Track("GraphicTrack", {Keyframe(0, 10, Index(0))})};
    datafile::WriteSequences(w, {main, nested});
}

void WriteRoom(datafile::Writer& w) {
    datafile::RoomEntry room;
    room.name = "rm_sequence";
    room.width = 320;
    room.height = 240;
    room.speed = 60;
    datafile::RoomInstance watcher;
    watcher.id = 100000;
    watcher.object = OBJ_WATCHER;
    room.instances = {watcher};
    room.creationOrder = {watcher.id};
    datafile::RoomLayer instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {watcher.id};
    datafile::RoomLayer assets;
    assets.name = "Assets";
    assets.id = 2;
    assets.kind = datafile::LayerKind::Assets;
    assets.depth = 50;
    datafile::RoomLayerSequence element;
    element.name = "playing";
    element.sequence = 0;
    element.x = 100;
    element.y = 50;
    assets.sequences = {element};
    room.layers = {instances, assets};
    w.header.lastInstanceId = 100000;
    datafile::WriteRooms(w, {room});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SequenceRun, EventOrderOverTwoLoops) {
    const fs::path dir = testsupport::ScratchFolder("runner_sequence_");
    datafile::Writer w;
    w.header.gameName = "Sequences";
    w.header.windowWidth = 320;
    w.header.windowHeight = 240;
    w.header.roomOrder = {0};
    w.header.fps = 60.0f;
    w.CodeList("GLOB", {});
    WriteSprite(w);
    WriteObjects(w);
    datafile::ParticleEmitterEntry emitter;
    emitter.mode = 1;
    emitter.number = 3;
    datafile::WriteParticleEmitters(w, {emitter});
    datafile::ParticleSystemEntry system;
    system.templates = {0};
    datafile::WriteParticleSystems(w, {system});
    WriteSequences(w);
    WriteRoom(w);
    ASSERT_TRUE(w.WriteFile((dir / "sequence.win").string()));

    const testsupport::RunnerRun run = testsupport::RunRunner(dir, KW_SEQUENCE_RUNNER_PATH, "sequence.win",
                                                              "SDL_AUDIODRIVER=dummy", "-noaudio");
    const std::string& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out << run.errors;
    const std::vector<std::string> lines = Lines(out);
    auto at = [&](const std::string& line) {
        return static_cast<int64_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    // Each message keyframe is passed once per loop: in the step that leaves its frame.
    const std::vector<std::string> messages = [&] {
        std::vector<std::string> m;
        for (const std::string& l : lines)
            if (l.rfind("message ", 0) == 0) m.push_back(l);
        return m;
    }();
    EXPECT_EQ(messages, (std::vector<std::string>{"message hello sequence event", "message world sequence event",
                                                  "message late sequence event", "message hello sequence event",
                                                  "message world sequence event", "message late sequence event"}))
        << out;
    // The messages of frame 11 come after its Begin Step and before its Step.
    const int64_t hello = at("message hello sequence event");
    EXPECT_LT(at("frame 11 begin"), hello);
    EXPECT_LT(hello, at("frame 11 step"));
    EXPECT_LT(at("frame 46 begin"), at("message late sequence event"));
    // The driven instance is where the position track put it, relative to the element.
    EXPECT_LT(at("actor 15 125 70 1"), static_cast<int64_t>(lines.size())) << out;
    EXPECT_LT(at("actor 75 125 70 1"), static_cast<int64_t>(lines.size())) << "the second loop" << out;
    EXPECT_LT(at("frame 120 end"), static_cast<int64_t>(lines.size()));
    if (!std::getenv("KW_KEEP")) fs::remove_all(dir);
}

} // namespace
