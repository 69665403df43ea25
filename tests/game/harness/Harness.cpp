#include "harness/Harness.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Files/Base/IniFile.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Misc_Date.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Timing.h"
#include "Game_Registry.h"
#include "Manifest.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "Win32/Kilnworks.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"
#include "Win32/Win32_Window.h"
#include "Subset.h"
#include "WorldGen.h"
#include "harness/Verbs.h"
#include "host/audio/Audio.h"
#include "host/gpu/Display.h"
#include "host/gpu/TestHooks.h"
#include "host/window/Window.h"

namespace fs = std::filesystem;

namespace harness {

const char* const kWorldGameName = "Deepfield";

std::string WorldFile() { return KW_WORLD_FILE; }

namespace {

// --- Hashing --------------------------------------------------------------------------------

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Fnv(uint64_t* hash, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) *hash = (*hash ^ p[i]) * kFnvPrime;
}
template <typename T>
void FnvValue(uint64_t* hash, T value) {
    Fnv(hash, &value, sizeof value);
}

// --- The fixed clock ------------------------------------------------------------------------

// The clock's reading when the runner starts it: fixed, so that a seed taken from the clock
// is the same in every run.
constexpr int64_t kClockStart = 1'000'000'000;
// Wall-clock date of every run: 2026-01-15 12:00:00 UTC.
constexpr int64_t kPinnedDate = 1768478400;

// Frame N of the main loop reads kClockStart + N x 1,000,000 / 60 throughout: the clock moves
// only between frames, by the step, and nothing sleeps for real on the main thread. Other
// threads read the last main-thread reading and do sleep (their naps only change timing).
std::atomic<int64_t> g_LastReading{kClockStart};
int64_t FrameTime(int64_t frame) { return kClockStart + frame * 1'000'000 / 60; }
int64_t ClockNow(void*) {
    if (!IsMainThread()) return g_LastReading.load(std::memory_order_acquire);
    const int64_t now = FrameTime(g_TotalFrames);
    g_LastReading.store(now, std::memory_order_release);
    return now;
}
void ClockSleep(void*, int64_t microseconds) {
    if (IsMainThread() || microseconds <= 0) return;
    usleep(static_cast<useconds_t>(std::min<int64_t>(microseconds, 1000)));
}
int64_t PinnedDate() { return kPinnedDate; }

// --- Input script ---------------------------------------------------------------------------

struct InputLine {
    int64_t frame = 0;
    enum Kind { Key, MouseMove, MouseButton, PadButton, PadAxis } kind = Key;
    uint32_t key = 0;
    bool down = false;
    int32_t x = 0, y = 0;
    int button = 0;
    int pad = 0;
    std::string control; // SDL game-controller name
    double axis = 0;
};

uint32_t KeyCode(const std::string& name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
        return uint32_t(std::toupper(static_cast<unsigned char>(name[0])));
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) return uint32_t(name[0]);
    static const std::map<std::string, uint32_t> kNames = {
        {"left", 0x25},  {"up", 0x26},     {"right", 0x27}, {"down", 0x28},   {"space", 0x20},
        {"enter", 0x0D}, {"escape", 0x1B}, {"shift", 0x10}, {"control", 0x11}, {"alt", 0x12},
        {"tab", 0x09},   {"backspace", 0x08}};
    auto it = kNames.find(name);
    if (it != kNames.end()) return it->second;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12) return uint32_t(0x70 + n - 1);
    }
    return 0;
}

std::string ControllerName(const std::string& name) {
    static const std::map<std::string, std::string> kShort = {{"lx", "leftx"}, {"ly", "lefty"},
                                                              {"rx", "rightx"}, {"ry", "righty"},
                                                              {"lt", "lefttrigger"}, {"rt", "righttrigger"}};
    auto it = kShort.find(name);
    return it == kShort.end() ? name : it->second;
}

// Parses the script; false with `error` naming the line that is wrong.
bool ParseScript(const std::string& text, std::vector<InputLine>* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        auto bad = [&](const char* why) {
            *error = "input line " + std::to_string(number) + " (" + line + "): " + why;
            return false;
        };
        InputLine in;
        char* end = nullptr;
        in.frame = std::strtoll(w[0].c_str(), &end, 10);
        if (*end || in.frame < 1) return bad("the frame is not a number from 1");
        if (w.size() == 3 && (w[1] == "press" || w[1] == "release")) {
            in.kind = InputLine::Key;
            in.key = KeyCode(w[2]);
            in.down = w[1] == "press";
            if (!in.key) return bad("unknown key");
        } else if (w.size() == 5 && w[1] == "mouse" && w[2] == "move") {
            in.kind = InputLine::MouseMove;
            in.x = std::atoi(w[3].c_str());
            in.y = std::atoi(w[4].c_str());
        } else if (w.size() == 4 && w[1] == "mouse" && (w[2] == "press" || w[2] == "release")) {
            in.kind = InputLine::MouseButton;
            in.down = w[2] == "press";
            in.button = w[3] == "left" ? 1 : w[3] == "middle" ? 2 : w[3] == "right" ? 3 : 0;
            if (!in.button) return bad("unknown mouse button");
        } else if (w.size() == 6 && w[1] == "pad" && w[3] == "button" && (w[5] == "down" || w[5] == "up")) {
            in.kind = InputLine::PadButton;
            in.pad = std::atoi(w[2].c_str());
            in.control = w[4];
            in.down = w[5] == "down";
            if (SDL_GameControllerGetButtonFromString(in.control.c_str()) == SDL_CONTROLLER_BUTTON_INVALID)
                return bad("unknown pad button");
        } else if (w.size() == 6 && w[1] == "pad" && w[3] == "axis") {
            in.kind = InputLine::PadAxis;
            in.pad = std::atoi(w[2].c_str());
            in.control = ControllerName(w[4]);
            in.axis = std::clamp(std::strtod(w[5].c_str(), nullptr), -1.0, 1.0);
            if (SDL_GameControllerGetAxisFromString(in.control.c_str()) == SDL_CONTROLLER_AXIS_INVALID)
                return bad("unknown pad axis");
        } else if (w.size() == 4 && w[1] == "verb" && (w[3] == "press" || w[3] == "release")) {
            const VerbDefault* verb = FindVerb(w[2].c_str());
            if (!verb) return bad("no such verb in the verb table");
            in.down = w[3] == "press";
            if (verb->key) {
                in.kind = InputLine::Key;
                in.key = verb->key;
            } else {
                in.kind = InputLine::PadButton;
                in.control = verb->padButton;
            }
        } else {
            return bad("not an input line");
        }
        if (in.pad < 0 || in.pad > 3) return bad("pads are numbered 0 to 3");
        out->push_back(in);
    }
    std::stable_sort(out->begin(), out->end(), [](const InputLine& a, const InputLine& b) { return a.frame < b.frame; });
    return true;
}

// An SDL virtual joystick seen as an Xbox 360 controller.
struct Pad {
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

// --- The run's state ------------------------------------------------------------------------

struct RunState {
    Options options;
    Outcome outcome;
    std::vector<InputLine> input;
    size_t nextInput = 0;
    int64_t postedFor = 0; // the last frame whose input is posted
    Pad pads[4];
    FrameHashes current;
    bool ended = false;
};
RunState* g_Run = nullptr;
std::vector<SeedMap> g_SeedMaps;
std::vector<SeedFile> g_SeedFiles;
bool g_Ran = false;

bool OpenPad(Pad& pad) {
    if (pad.controller) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 6;
    d.nbuttons = 15;
    d.nhats = 1;
    d.vendor_id = 0x045E;
    d.product_id = 0x028E;
    d.name = "Harness Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) return false;
    pad.id = SDL_JoystickGetDeviceInstanceID(index);
    pad.joystick = SDL_JoystickOpen(index);
    pad.controller = SDL_GameControllerOpen(index);
    return pad.joystick && pad.controller;
}

void ClosePads() {
    for (Pad& pad : g_Run->pads) {
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        if (pad.joystick) SDL_JoystickClose(pad.joystick);
        for (int i = 0, n = SDL_NumJoysticks(); i < n && pad.id >= 0; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == pad.id) SDL_JoystickDetachVirtual(i);
        pad = Pad{};
    }
}

void Post(const InputLine& in) {
    using host::window::InputEvent;
    InputEvent e;
    e.window = g_MainWindow ? g_MainWindow->Handle() : 0;
    switch (in.kind) {
    case InputLine::Key:
        e.kind = InputEvent::Key;
        e.virtualKey = in.key;
        e.down = in.down;
        host::window::PostInput(e);
        break;
    case InputLine::MouseMove:
        e.kind = InputEvent::MouseMove;
        e.x = in.x;
        e.y = in.y;
        host::window::PostInput(e);
        break;
    case InputLine::MouseButton: {
        int32_t x = 0, y = 0;
        host::window::GetCursorPos(&x, &y);
        if (g_MainWindow) g_MainWindow->ScreenToClient(&x, &y);
        e.kind = InputEvent::MouseButton;
        e.button = in.button;
        e.down = in.down;
        e.x = x;
        e.y = y;
        host::window::PostInput(e);
        break;
    }
    case InputLine::PadButton: {
        Pad& pad = g_Run->pads[in.pad];
        if (!pad.controller) break;
        SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(pad.controller, SDL_GameControllerGetButtonFromString(in.control.c_str()));
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON)
            SDL_JoystickSetVirtualButton(pad.joystick, bind.value.button, in.down ? 1 : 0);
        break;
    }
    case InputLine::PadAxis: {
        Pad& pad = g_Run->pads[in.pad];
        if (!pad.controller) break;
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(in.control.c_str());
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(pad.controller, axis);
        const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        // Triggers rest at the bottom of the axis; sticks at its middle.
        const double v = trigger ? in.axis * 2 - 1 : in.axis;
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS)
            SDL_JoystickSetVirtualAxis(pad.joystick, bind.value.axis, int16_t(std::lround(std::clamp(v * 32767, -32768.0, 32767.0))));
        break;
    }
    }
}

// Where the runner pumps the host's queue: before the main loop's first frame (Run_Start
// pumps once the game runs) and after each frame, post the input of the frame about to run.
void OnPump(void*) {
    if (!g_Run || !g_Running || !IsMainThread()) return;
    const int64_t next = g_TotalFrames + 1;
    if (g_Run->postedFor >= next) return;
    g_Run->postedFor = next;
    std::vector<InputLine>& in = g_Run->input;
    while (g_Run->nextInput < in.size() && in[g_Run->nextInput].frame <= next) Post(in[g_Run->nextInput++]);
}

// --- Frame digest ---------------------------------------------------------------------------

uint64_t StateDigest() {
    uint64_t hash = kFnvOffset;
    FnvValue(&hash, g_CurrentRoomIndex);
    if (!g_CurrentRoom) return hash;
    std::vector<CInstance*> all = g_CurrentRoom->active.ToVector();
    for (CInstance* i : g_CurrentRoom->deactivated) all.push_back(i);
    std::sort(all.begin(), all.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    for (const CInstance* i : all) {
        FnvValue(&hash, i->id);
        FnvValue(&hash, i->object_index);
        FnvValue(&hash, i->x);
        FnvValue(&hash, i->y);
        FnvValue(&hash, i->sprite_index);
        FnvValue(&hash, i->image_index);
    }
    return hash;
}

void OnPresent(void*, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
    if (!g_Run) return;
    RunState& run = *g_Run;
    uint64_t hash = kFnvOffset;
    for (uint32_t y = 0; y < height; ++y) Fnv(&hash, pixels + size_t(y) * pitch, size_t(width) * 4);
    run.current.frame = g_TotalFrames;
    run.current.pixels = hash;
    run.current.state = StateDigest();
    run.outcome.frames.push_back(run.current);
    // The silent device mixes this frame's share: 800 frames at 48 kHz, after a pass of the
    // stream decoders, so that what a stream has reached never depends on thread timing.
    VXAL_StepStreams();
    VXAL_MixManually(800);
    if (run.ended) return;
    Frame frame;
    if (run.options.onFrame) run.options.onFrame(frame);
    if (!run.ended && run.options.frames > 0 && run.current.frame >= run.options.frames) frame.End();
}

const char* RequestVerb(VXALRequest r) {
    switch (r) {
    case VXALRequest::Play: return "played";
    case VXALRequest::Stop: return "stopped";
    case VXALRequest::Pause: return "paused";
    case VXALRequest::Resume: return "resumed";
    case VXALRequest::Gain: return "gain";
    case VXALRequest::Pitch: return "pitch";
    case VXALRequest::Loop: return "loop";
    }
    return "?";
}

std::string NumberText(double d) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

void OnAudioRequest(void*, VXALRequest request, int32_t sound, double value) {
    if (!g_Run) return;
    std::string line = "sound " + std::to_string(sound) + " " + RequestVerb(request);
    if (request == VXALRequest::Gain || request == VXALRequest::Pitch || request == VXALRequest::Loop)
        line += " " + NumberText(value);
    else if (request == VXALRequest::Play && value != 0)
        line += " looping";
    line += " in frame " + std::to_string(g_TotalFrames);
    g_Run->outcome.audio.push_back(line);
}

void OnDraw(void*, const char* text) {
    if (g_Run) g_Run->outcome.draws.push_back("frame " + std::to_string(g_TotalFrames) + ": " + text);
}

Value ToValue(const RValue* v) {
    Value out;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        out.kind = Value::Number;
        out.number = RValue_ToReal(v);
        break;
    case VALUE_STRING:
        out.kind = Value::String;
        out.text = RValue_StringOrEmpty(v);
        break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        break;
    default:
        out.kind = Value::Other;
        break;
    }
    return out;
}

std::string ValueText(const RValue* v) {
    Value value = ToValue(v);
    return value.kind == Value::Number ? NumberText(value.number) : value.text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The save-area files the test asked for, in the runner's own INI and map text forms.
void WriteSeeds(const fs::path& folder) {
    for (const SeedFile& f : g_SeedFiles) WriteFile(folder / f.file, f.bytes);
    for (const SeedMap& m : g_SeedMaps) {
        CDS_Map map;
        for (const auto& [key, value] : m.entries) {
            if (value.kind == Value::Number)
                map.AddEntry(key.c_str(), value.number, nullptr);
            else
                map.AddEntry(key.c_str(), 0, value.text.c_str());
        }
        char* text = map.WriteToString();
        IniFile ini;
        ini.InitEmpty();
        ini.SetValue(m.section.c_str(), m.key.c_str(), text);
        MemoryManager_Free(text);
        size_t length = 0;
        char* bytes = ini.Save(&length);
        WriteFile(folder / m.file, std::string(bytes, length));
        MemoryManager_Free(bytes);
    }
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// --- Frame ----------------------------------------------------------------------------------

int64_t Frame::Number() const { return g_Run->current.frame; }
int32_t Frame::Room() const { return g_CurrentRoomIndex; }
const FrameHashes& Frame::Hashes() const { return g_Run->current; }

void Frame::End() {
    if (g_Run->ended) return;
    g_Run->ended = true;
    Command_GameEnd();
}

bool Frame::GoToRoom(const char* name) {
    const int32_t room = Room_Find(name);
    if (room < 0 || !Room_Exists(room)) return false;
    Command_RoomGoto(room);
    return true;
}

Value Frame::Global(const char* name) const {
    const int32_t slot = Variable_FindSlot(name);
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    if (slot >= 0) Global_GetVariable(slot, ARRAY_INDEX_NONE, &v);
    Value out = ToValue(&v);
    RValue_Release(&v);
    return out;
}

std::vector<CInstance*> Frame::Instances(const char* object) const {
    std::vector<CInstance*> out;
    const int32_t index = Object_Find(object);
    if (index < 0 || !g_CurrentRoom) return out;
    for (CInstance* i : g_CurrentRoom->active)
        if (i->object_index == index || Object_IsDescendantOf(i->object_index, index)) out.push_back(i);
    std::sort(out.begin(), out.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    return out;
}

Value Frame::Get(CInstance* instance, const char* name) const {
    const int32_t slot = Variable_LookupSlot(name);
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    if (slot >= 0 && instance) Variable_GetOnObject(instance, slot, ARRAY_INDEX_NONE, &v);
    Value out = ToValue(&v);
    RValue_Release(&v);
    return out;
}

std::string Frame::SaveFile(const char* file) const { return ReadWhole(fs::path(g_Run->outcome.saveArea) / file); }

std::map<std::string, std::string> Frame::SaveMap(const char* file, const char* section, const char* key,
                                                  bool* ok) const {
    std::map<std::string, std::string> out;
    if (ok) *ok = false;
    const std::string bytes = SaveFile(file);
    IniFile ini;
    ini.CreateFromText(bytes.c_str(), bytes.size());
    const char* text = ini.GetValue(section, key);
    if (!text) return out;
    CDS_Map map;
    const bool whole = map.ReadFromString(text);
    if (ok) *ok = whole;
    map.ForEach([&](MapEntry* e) {
        out[ValueText(&e->key)] = ValueText(&e->value);
        return true;
    });
    return out;
}

// --- Runs -----------------------------------------------------------------------------------

void Seed(const SeedMap& map) { g_SeedMaps.push_back(map); }
void Seed(const SeedFile& file) { g_SeedFiles.push_back(file); }

Outcome RunGame(const Options& options) {
    Outcome failed;
    if (g_Ran) {
        failed.error = "one run per process";
        return failed;
    }
    g_Ran = true;
    auto run = std::make_unique<RunState>();
    run->options = options;
    if (!ParseScript(options.input, &run->input, &run->outcome.error)) return run->outcome;
    if (!fs::exists(options.dataFile)) {
        run->outcome.error = "no data file " + options.dataFile;
        return run->outcome;
    }

    // A fresh save area and working folder; the runner reads both from the environment.
    char folderTemplate[] = "/tmp/kw_harness_XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    if (!made) {
        run->outcome.error = "no temporary folder";
        return run->outcome;
    }
    const fs::path root = made;
    const fs::path data = root / "data";
    fs::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("KILNWORKS_NO_WINDOW", "1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    run->outcome.saveArea = (data / options.gameName).string();

    MarkMainThread();
    MemoryManager_Startup();
    WriteSeeds(data / options.gameName);

    for (const InputLine& in : run->input)
        if ((in.kind == InputLine::PadButton || in.kind == InputLine::PadAxis) && !OpenPad(run->pads[in.pad])) {
            run->outcome.error = std::string("no virtual pad: ") + SDL_GetError();
            return run->outcome;
        }

    g_Run = run.get();
    const VirtualClock clock{ClockNow, ClockSleep, nullptr};
    Timing_SetVirtualClock(&clock);
    g_DateClock = PinnedDate;
    g_DeviceThreads = options.deviceThreads;
    host::audio::SetBackend(host::audio::Backend::None);
    VXAL_SetManualMixing(true);
    VXAL_SetThreadedStreamDecoding(false);
    VXAL_SetRequestObserver(OnAudioRequest, nullptr);
    host::window::SetPumpObserver(OnPump, nullptr);
    host::gpu::setPresentObserver(OnPresent, nullptr);
    if (options.drawLog) host::gpu::setDrawRecorder(OnDraw, nullptr);

    std::vector<std::string> words = {"runner", "-game", options.dataFile};
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Game_RegisterTables();
    run->outcome.exitCode = Runner_Main(int(words.size()), argv.data());

    host::gpu::setDrawRecorder(nullptr, nullptr);
    host::gpu::setPresentObserver(nullptr, nullptr);
    host::window::SetPumpObserver(nullptr, nullptr);
    VXAL_SetRequestObserver(nullptr, nullptr);
    ClosePads();
    g_Run = nullptr;
    Outcome outcome = std::move(run->outcome);
    // The folder goes; the outcome keeps its name for messages only.
    std::error_code ignored;
    if (!std::getenv("KW_KEEP")) fs::remove_all(root, ignored);
    return outcome;
}

Outcome RunScripts(const std::function<void()>& body) {
    Outcome failed;
    // The game's assets where compiled code expects them, with its global scripts run, in a
    // room that holds nothing.
    worldgen::Manifest manifest;
    if (!worldgen::LoadManifest(KW_GAME_ASSETS, manifest, &failed.error)) return failed;
    worldgen::Subset subset;
    subset.gameName = "HarnessScripts";
    subset.rooms[0].name = "rm_scripts";
    subset.rooms[0].width = subset.rooms[0].height = 16;
    subset.rooms[0].walled = false;
    datafile::Writer w;
    if (!worldgen::BuildSubset(manifest, subset, {&Kwl_FunctionRows(), Kwl_GlobalScriptOrder()}, w, &failed.error))
        return failed;
    // A folder of its own: the runner reads files beside its data file (a splash, audio groups).
    const fs::path folder = fs::temp_directory_path() / ("kw_harness_scripts_" + std::to_string(getpid()));
    std::error_code made;
    fs::create_directories(folder, made);
    const fs::path file = folder / "scripts.win";
    if (!w.WriteFile(file.string())) {
        failed.error = "cannot write " + file.string();
        return failed;
    }
    Options o;
    o.dataFile = file.string();
    o.gameName = subset.gameName;
    o.frames = 1;
    o.drawLog = true;
    o.onFrame = [&](Frame&) { body(); };
    Outcome out = RunGame(o);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return out;
}

} // namespace harness
