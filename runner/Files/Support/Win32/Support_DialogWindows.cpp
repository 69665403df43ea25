#include "Files/Support/Win32/Support_DialogWindows.h"

#include <imgui.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Support/Win32/Support_Dialogs.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Window.h"
#include "host/dialog/Dialog.h"
#include "host/dialog/FileChooser.h"

namespace {

// Dialog frames drawn, modal or modeless; read from other threads.
std::atomic<unsigned> g_DialogFramesDrawn{0};

namespace hd = host::dialog;

constexpr int kVkReturn = 13, kVkEscape = 27;
// The modal loop's pace: about 60 frames a second.
constexpr int64_t kModalFrameMicroseconds = 16000;
// A typed path may be longer than a chooser answers (the caller refuses those); the field holds
// any that fits a folder path.
constexpr size_t kNameBytes = 4096;

bool FileExists(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// Copies a text into an edit buffer, cut at a character boundary to fit it with its zero.
void Fill(std::vector<char>& buffer, const std::string& text) {
    size_t end = 0;
    while (end < text.size()) {
        const uint8_t b = uint8_t(text[end]);
        const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (end + length > text.size() || end + length >= buffer.size()) break;
        end += length;
    }
    text.copy(buffer.data(), end);
    buffer[end] = '\0';
}

// One dialog's window: what was typed and chosen, drawn one GUI frame at a time.
class DialogForm {
public:
    explicit DialogForm(const hd::Request& request)
        : request_(request), text_(size_t(kDialogTextBytes)), text2_(size_t(kDialogTextBytes)), name_(kNameBytes) {
        if (request_.kind == hd::Kind::OpenFile || request_.kind == hd::Kind::SaveFile) {
            chooser_ = std::make_unique<hd::FileChooser>(request_);
            Fill(name_, request_.value);
        } else {
            Fill(text_, request_.value);
            Fill(text2_, request_.value2);
        }
    }

    // One frame of the window in the open GUI frame. `enter` and `escape` are presses of Return
    // and Escape that reached the window since its last frame. True once answered.
    bool Draw(bool enter, bool escape) {
        g_DialogFramesDrawn.fetch_add(1, std::memory_order_relaxed);
        // The key that opened a modeless dialog is not an answer to it.
        if (frames_ == 0) enter = escape = false;
        const ImGuiIO& io = ImGui::GetIO();
        const bool files = chooser_ != nullptr;
        const float width = std::min(files ? 560.0f : 420.0f, std::max(io.DisplaySize.x - 16.0f, 160.0f));
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
        if (frames_ == 0) ImGui::SetNextWindowFocus();
        bool open = true;
        const std::string title = request_.caption + "###kilnworks_dialog";
        if (ImGui::Begin(title.c_str(), &open,
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
            switch (request_.kind) {
            case hd::Kind::Input: DrawInput(enter, escape); break;
            case hd::Kind::Login: DrawLogin(enter, escape); break;
            default: DrawFiles(enter, escape); break;
            }
        }
        ImGui::End();
        if (!open && !done_) Close(0);  // the close box cancels
        ++frames_;
        return done_;
    }

    const hd::Response& Answer() const { return answer_; }

private:
    void Close(int button, std::string text = {}, std::string text2 = {}) {
        answer_.button = button;
        answer_.text = std::move(text);
        answer_.text2 = std::move(text2);
        done_ = true;
    }

    // OK and Cancel at the right of the window; true for the one pressed.
    static void Buttons(const char* ok, bool* okPressed, bool* cancelPressed) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float button = 80.0f;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 2 * button -
                                                                 style.ItemSpacing.x));
        *okPressed = ImGui::Button(ok, ImVec2(button, 0));
        ImGui::SameLine();
        *cancelPressed = ImGui::Button("Cancel", ImVec2(button, 0));
    }

    void DrawInput(bool enter, bool escape) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(request_.text.c_str());
        ImGui::PopTextWrapPos();
        if (frames_ == 0) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(-FLT_MIN);
        const bool entered = ImGui::InputText("##text", text_.data(), text_.size(),
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        bool ok = false, cancel = false;
        Buttons("OK", &ok, &cancel);
        if (ok || entered || enter) Close(1, text_.data());
        else if (cancel || escape) Close(0);
    }

    void DrawLogin(bool enter, bool escape) {
        const float field = 90.0f;
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Username");
        ImGui::SameLine(field);
        if (frames_ == 0) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(-FLT_MIN);
        bool entered = ImGui::InputText("##user", text_.data(), text_.size(), ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Password");
        ImGui::SameLine(field);
        ImGui::SetNextItemWidth(-FLT_MIN);
        entered |= ImGui::InputText("##password", text2_.data(), text2_.size(),
                                    ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_Password);
        bool ok = false, cancel = false;
        Buttons("OK", &ok, &cancel);
        if (ok || entered || enter) Close(1, text_.data(), text2_.data());
        else if (cancel || escape) Close(0);
    }

    void DrawFiles(bool enter, bool escape) {
        hd::FileChooser& chooser = *chooser_;
        const bool saving = request_.kind == hd::Kind::SaveFile;
        if (!replacing_.empty()) {
            // Saving over a file asks first; No (or Escape) goes back to choosing.
            ImGui::PushTextWrapPos(0.0f);
            ImGui::Text("%s already exists.\nDo you want to replace it?", replacing_.c_str());
            ImGui::PopTextWrapPos();
            bool yes = ImGui::Button("Yes", ImVec2(80.0f, 0));
            ImGui::SameLine();
            bool no = ImGui::Button("No", ImVec2(80.0f, 0));
            if (yes || enter) Close(1, replacing_);
            else if (no || escape) {
                replacing_.clear();
                ++nameGeneration_;
            }
            return;
        }

        ImGui::TextUnformatted(chooser.Folder().c_str());
        std::string enterFolder, pick;
        bool pickConfirmed = false;
        ImGui::BeginChild("##entries", ImVec2(0.0f, ImGui::GetTextLineHeightWithSpacing() * 12.0f), true);
        const auto& entries = chooser.Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            const hd::FileChooser::Entry& e = entries[i];
            const std::string label = e.folder && e.name != ".." ? e.name + "/" : e.name;
            ImGui::PushID(int(i));
            if (ImGui::Selectable(label.c_str(), selected_ == e.name, ImGuiSelectableFlags_AllowDoubleClick)) {
                selected_ = e.name;
                const bool twice = ImGui::IsMouseDoubleClicked(0);
                if (e.folder) {
                    if (twice) enterFolder = e.name;
                } else {
                    pick = e.name;
                    pickConfirmed = twice;
                }
            }
            ImGui::PopID();
        }
        ImGui::EndChild();

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("File name:");
        ImGui::SameLine();
        // A new name field after the program changed its text: an active field keeps its own.
        ImGui::PushID(nameGeneration_);
        if (focusName_) ImGui::SetKeyboardFocusHere();
        focusName_ = false;
        ImGui::SetNextItemWidth(-FLT_MIN);
        const bool entered = ImGui::InputText("##name", name_.data(), name_.size(), ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::PopID();
        if (chooser.FilterCount() > 0) {
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::BeginCombo("##filter", chooser.FilterLabel(chooser.Filter()).c_str())) {
                for (int f = 0; f < chooser.FilterCount(); ++f)
                    if (ImGui::Selectable(chooser.FilterLabel(f).c_str(), f == chooser.Filter())) chooser.SetFilter(f);
                ImGui::EndCombo();
            }
        }
        if (!chooser.Problem().empty()) ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", chooser.Problem().c_str());
        bool ok = false, cancel = false;
        Buttons(saving ? "Save" : "Open", &ok, &cancel);

        if (!enterFolder.empty()) {
            chooser.Enter(enterFolder);
            selected_.clear();
            return;
        }
        if (!pick.empty()) {
            Fill(name_, pick);
            ++nameGeneration_;
            if (!pickConfirmed) return;
        }
        if (cancel || escape) {
            Close(0);
            return;
        }
        if (!(ok || entered || enter || pickConfirmed)) return;
        chooser.SetName(name_.data());
        std::string path;
        const std::string folder = chooser.Folder();
        if (chooser.Confirm(&path)) {
            const std::string saved = hd::WithDefaultExtension(request_, path);
            if (saving && FileExists(saved)) replacing_ = saved;
            else Close(1, path);
            return;
        }
        // Into a folder, or refused: the name field takes the keys again.
        if (chooser.Folder() != folder) {
            Fill(name_, chooser.Name());
            selected_.clear();
        }
        ++nameGeneration_;
        focusName_ = true;
    }

    hd::Request request_;
    std::vector<char> text_, text2_, name_;
    std::unique_ptr<hd::FileChooser> chooser_;
    std::string selected_, replacing_;
    int nameGeneration_ = 0;
    bool focusName_ = true;
    int frames_ = 0;
    bool done_ = false;
    hd::Response answer_;
};

bool Ready() { return IsMainThread() && GR_D3D_Device && g_ScreenTarget && g_MainWindow; }

// Presses of Return and Escape since the input was last latched.
void TakeKeyPresses(bool* enter, bool* escape) {
    *enter = g_PendingInput.keyPressed[kVkReturn] != 0;
    *escape = g_PendingInput.keyPressed[kVkEscape] != 0;
}

bool RunModal(const hd::Request& request, hd::Response* response) {
    if (!Ready()) return false;
    DebugOverlay_EnsureContext();
    // A GUI frame the game's frame began is closed first: a frame of the dialog's own follows.
    DebugOverlay_RenderGuiFrame();
    GR_Batch_Flush();
    // The game's frame as it stands; each of the dialog's frames starts from it, and it is put
    // back when the dialog goes.
    D3DTexture* target = g_ScreenTarget;
    const int32_t width = target->width, height = target->height;
    uint8_t* saved = D3DTexture_ReadPixels(target, 0, 0, width, height);
    if (!saved) return false;

    const bool quitBefore = g_QuitReceived;
    const int64_t savedDelta = delta_time;
    int64_t last = GetTimeMicroseconds();
    DialogForm form(request);
    bool answered = false;
    while (!answered) {
        ProcessMessages();
        if (g_QuitReceived && !quitBefore) break;  // the window was closed: cancelled
        bool enter = false, escape = false;
        TakeKeyPresses(&enter, &escape);
        IO_LatchPending();
        const int64_t now = GetTimeMicroseconds();
        delta_time = now - last;
        last = now;
        if (g_ScreenTarget != target || target->width != width || target->height != height) break;
        D3DTexture_WriteRect(saved, target, 0, 0, width, height);
        DebugOverlay_BeginGuiFrame();
        answered = form.Draw(enter, escape);
        GR_PushRenderTarget();
        GR_SetRenderTarget(0, target, nullptr);
        DebugOverlay_RenderGuiFrame();
        GR_Batch_Flush();
        GR_PopRenderTarget();
        Flip();
        if (!answered) SleepMicroseconds(kModalFrameMicroseconds, false);
    }
    delta_time = savedDelta;
    if (g_ScreenTarget == target && target->width == width && target->height == height)
        D3DTexture_WriteRect(saved, target, 0, 0, width, height);
    MemoryManager_Free(saved);
    *response = answered ? form.Answer() : hd::Response{0, {}, {}};
    return true;
}

const hd::WindowForms kForms = {Ready, RunModal};

std::unique_ptr<DialogForm> g_Modeless;
unsigned g_ModelessSerial = 0;

}  // namespace

void DialogWindows_Install() { hd::InstallWindowForms(&kForms); }

unsigned DialogWindows_FramesDrawn() { return g_DialogFramesDrawn.load(std::memory_order_relaxed); }

bool DialogWindows_ModelessShown() {
    // The form belongs to the main thread; elsewhere there is nothing to draw.
    if (!IsMainThread()) return false;
    unsigned serial = 0;
    const hd::Request* request = hd::ModelessWindowRequest(&serial);
    if (!request) {
        g_Modeless.reset();
        return false;
    }
    if (!g_Modeless || serial != g_ModelessSerial) {
        g_Modeless = std::make_unique<DialogForm>(*request);
        g_ModelessSerial = serial;
    }
    return true;
}

void DialogWindows_DrawModeless() {
    if (!DialogWindows_ModelessShown()) return;
    // The step's presses: a modeless window has the keyboard while it is up.
    const bool enter = g_FrameInput.keyPressed[kVkReturn] != 0, escape = g_FrameInput.keyPressed[kVkEscape] != 0;
    if (!g_Modeless->Draw(enter, escape)) return;
    hd::Response answer = g_Modeless->Answer();
    g_Modeless.reset();
    hd::AnswerModeless(answer);
}
