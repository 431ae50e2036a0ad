// The ImGui glue: context, the window messages fed as ImGui input, the
// on-demand Japanese atlas, frames, and the overlay painted over the image.
// Input comes from window messages rather than from SDL's own state so that
// scripted input (--input) reaches the dialogs the same way as real input;
// only typed text comes straight from SDL's text-input events.
#include "platform/imgui_backend.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>  // ImTextCharFromUtf8
#include <imgui_impl_sdlrenderer.h>

#include <cstdio>
#include <deque>
#include <set>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/fontconfig.h"
#include "platform/window.h"

namespace plat {
namespace {

// Pixel size of the UI font built from the Gothic face.
constexpr float kFontPixels = 14.0f;

// One queued input change; buttons and keys change at most once per frame so
// ImGui sees every press and every release.
struct QueuedInput {
  enum Kind { Move, Button, Key, Wheel } kind = Move;
  int a = 0, b = 0;  // x, y; button, down; vk, down; notches
};

// All backend state in one global. ImguiShutdown destroys and reconstructs it, so a later
// ImguiInit starts from these defaults.
struct ImguiState {
  bool ready = false;
  bool overlay = false;         // the last EndFrame's drawing is painted
  bool painted_overlay = false;  // the last paint drew it
  std::string font_path;
  std::string font_data;
  std::set<ImWchar> glyphs;     // every character asked for so far
  // Starts true so that the first frame builds the atlas.
  bool atlas_dirty = true;
  ImVector<ImWchar> ranges;     // must outlive the atlas build
  std::deque<QueuedInput> queue;
  // Millis at the previous frame start, from which ImGui's frame delta is taken.
  uint32_t last_ms = 0;
  // Whether SDL text input is started, so ImguiTextInput toggles it only on a change.
  bool text_input = false;
  // The sample face: its file, bytes, size, characters and the built font.
  std::string sample_file;
  std::string sample_data;
  float sample_pixels = 24;
  ImVector<ImWchar> sample_ranges;
  // Points into the atlas and is reset to null on each rebuild.
  ImFont* sample_font = nullptr;
  // Texture owned here, replaced by each ImguiSetPicture and destroyed at shutdown.
  SDL_Texture* picture = nullptr;
} g_ui;

// Asks fontconfig for its closest match to the name IPAGothic after the configuration and default
// substitutions. Gives an empty path when fontconfig cannot start or the match names no file.
std::string FindGothicFace() {
  std::string path;
  if (!AcquireFontconfig()) return path;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  ReleaseFontconfig();
  return path;
}

// Adds each code point of the UTF-8 text to the glyph set and marks the atlas dirty only when one
// is new. Control characters below 0x20 and code points above 0xFFFF are skipped, and a sequence
// that does not decode ends the scan.
void AddCodepoints(const char* utf8) {
  const char* p = utf8;
  while (p && *p) {
    unsigned int c = 0;
    int n = ImTextCharFromUtf8(&c, p, nullptr);
    if (n <= 0) break;
    p += n;
    if (c < 0x20 || c > 0xFFFF) continue;
    if (g_ui.glyphs.insert(static_cast<ImWchar>(c)).second) g_ui.atlas_dirty = true;
  }
}

// Builds the atlas from the characters in use; ASCII is always there.
void RebuildAtlas() {
  ImGuiIO& io = ImGui::GetIO();
  // Clearing invalidates every ImFont of the previous build, which is why sample_font is reset
  // below.
  io.Fonts->Clear();
  ImFontGlyphRangesBuilder b;
  b.AddRanges(io.Fonts->GetGlyphRangesDefault());
  for (ImWchar c : g_ui.glyphs) b.AddChar(c);
  g_ui.ranges.clear();
  b.BuildRanges(&g_ui.ranges);
  // The Gothic file is read once and kept. If it cannot be read, the path is cleared so later
  // rebuilds do not try again and use ImGui's default font instead.
  if (g_ui.font_data.empty() && !g_ui.font_path.empty() && !ReadWholeFile(g_ui.font_path, &g_ui.font_data))
    g_ui.font_path.clear();
  if (!g_ui.font_data.empty()) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the bytes stay ours across rebuilds
    cfg.OversampleH = 1;
    cfg.PixelSnapH = true;
    io.Fonts->AddFontFromMemoryTTF(g_ui.font_data.data(), static_cast<int>(g_ui.font_data.size()), kFontPixels, &cfg,
                                   g_ui.ranges.Data);
  } else {
    // ImGui's built-in font, used when no Gothic face was found or read.
    io.Fonts->AddFontDefault();
  }
  g_ui.sample_font = nullptr;
  // The sample font is added second, so Fonts[0] stays the UI font that ImguiGlyphCount reads.
  if (!g_ui.sample_data.empty()) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 1;
    g_ui.sample_font = io.Fonts->AddFontFromMemoryTTF(g_ui.sample_data.data(), static_cast<int>(g_ui.sample_data.size()),
                                                      g_ui.sample_pixels, &cfg, g_ui.sample_ranges.Data);
  }
  io.Fonts->Build();
  // The renderer's font texture is recreated from the new atlas pixels so that drawing uses the
  // rebuilt glyphs.
  ImGui_ImplSDLRenderer_DestroyFontsTexture();
  ImGui_ImplSDLRenderer_CreateFontsTexture();
  g_ui.atlas_dirty = false;
}

// Drains queued input into ImGui's IO until a second change to the same mouse button, or to any
// key, would land in one frame. That entry and everything after it wait for the next frame. Moves
// and wheel notches never stop the drain, and notches add up. Example: a key down and a key up
// queued together give the down this frame and the up on the next.
void ApplyQueuedInput() {
  ImGuiIO& io = ImGui::GetIO();
  bool changed_button[3] = {false, false, false};
  bool changed_key = false;
  while (!g_ui.queue.empty()) {
    QueuedInput q = g_ui.queue.front();
    if (q.kind == QueuedInput::Button && changed_button[q.a]) break;
    if (q.kind == QueuedInput::Key && changed_key) break;
    g_ui.queue.pop_front();
    switch (q.kind) {
      case QueuedInput::Move: io.MousePos = ImVec2(static_cast<float>(q.a), static_cast<float>(q.b)); break;
      case QueuedInput::Button:
        io.MouseDown[q.a] = q.b != 0;
        changed_button[q.a] = true;
        break;
      case QueuedInput::Key:
        io.KeysDown[q.a] = q.b != 0;
        changed_key = true;
        break;
      case QueuedInput::Wheel: io.MouseWheel += static_cast<float>(q.a); break;
    }
  }
  // Modifier flags are set from the key array after the drain, so they follow the latest Shift,
  // Ctrl and Alt state.
  io.KeyShift = io.KeysDown[VK_SHIFT];
  io.KeyCtrl = io.KeysDown[VK_CONTROL];
  io.KeyAlt = io.KeysDown[VK_MENU];
}

void Queue(QueuedInput::Kind kind, int a, int b) { g_ui.queue.push_back(QueuedInput{kind, a, b}); }

// Maps ImGui's navigation and editing keys to the virtual-key codes that ImguiFeed stores in
// KeysDown. Letters use their uppercase ASCII codes, which ImGui's Ctrl shortcuts for select all,
// copy, paste, cut, redo and undo look up.
void MapKeys(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = VK_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = VK_UP;
  io.KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = VK_PRIOR;
  io.KeyMap[ImGuiKey_PageDown] = VK_NEXT;
  io.KeyMap[ImGuiKey_Home] = VK_HOME;
  io.KeyMap[ImGuiKey_End] = VK_END;
  io.KeyMap[ImGuiKey_Insert] = VK_INSERT;
  io.KeyMap[ImGuiKey_Delete] = VK_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = VK_BACK;
  io.KeyMap[ImGuiKey_Space] = VK_SPACE;
  io.KeyMap[ImGuiKey_Enter] = VK_RETURN;
  io.KeyMap[ImGuiKey_Escape] = VK_ESCAPE;
  // Keypad Enter maps to the same code as Enter.
  io.KeyMap[ImGuiKey_KeyPadEnter] = VK_RETURN;
  io.KeyMap[ImGuiKey_A] = 'A';
  io.KeyMap[ImGuiKey_C] = 'C';
  io.KeyMap[ImGuiKey_V] = 'V';
  io.KeyMap[ImGuiKey_X] = 'X';
  io.KeyMap[ImGuiKey_Y] = 'Y';
  io.KeyMap[ImGuiKey_Z] = 'Z';
}

// ImGui's clipboard callback, passing UTF-8 through unconverted. The returned pointer is valid
// only until the next call, because the static string is overwritten.
const char* GetClipboard(void*) {
  static std::string text;
  char* t = SDL_GetClipboardText();
  text = t ? t : "";
  SDL_free(t);
  return text.c_str();
}

void SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

}  // namespace

// Returns true at once when already ready. It needs the main SDL renderer and returns false
// without creating anything when there is none. If the renderer backend fails, the context is
// destroyed again so that a later call can retry.
bool ImguiInit() {
  if (g_ui.ready) return true;
  SDL_Renderer* r = MainSdlRenderer();
  if (!r) return false;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file in the game folder
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.GetClipboardTextFn = GetClipboard;
  io.SetClipboardTextFn = SetClipboard;
  MapKeys(io);
  ImGui::StyleColorsLight();
  ImGuiStyle& st = ImGui::GetStyle();
  st.WindowRounding = 0;
  st.FrameBorderSize = 1;
  if (!ImGui_ImplSDLRenderer_Init(r)) {
    ImGui::DestroyContext();
    return false;
  }
  // The font file is only located here. It is read, and the atlas built, at the first
  // ImguiBeginFrame.
  g_ui.font_path = FindGothicFace();
  g_ui.atlas_dirty = true;
  // Seeds the frame clock so that the first frame gets a short, real delta.
  g_ui.last_ms = Millis();
  g_ui.ready = true;
  return true;
}

// Releases the picture, text input and renderer backend before destroying the context.
void ImguiShutdown() {
  if (!g_ui.ready) return;
  if (g_ui.picture) SDL_DestroyTexture(g_ui.picture);
  if (g_ui.text_input) SDL_StopTextInput();
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui::DestroyContext();
  // Rebuilt in place: assigning an ImVector copies from a null buffer.
  g_ui.~ImguiState();
  new (&g_ui) ImguiState();
}

// Turns window messages into queued input, which reaches ImGui only when ImguiBeginFrame applies
// the queue. Left and right button messages queue the pointer position before the button, so the
// press lands where it happened; middle button messages queue no move. Double clicks count as
// presses.
void ImguiFeed(const Msg& m) {
  if (!g_ui.ready) return;
  int x = LoWordSigned(m.lparam), y = HiWordSigned(m.lparam);
  switch (m.id) {
    case WM_MOUSEMOVE: Queue(QueuedInput::Move, x, y); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: Queue(QueuedInput::Move, x, y); Queue(QueuedInput::Button, 0, 1); break;
    case WM_LBUTTONUP: Queue(QueuedInput::Move, x, y); Queue(QueuedInput::Button, 0, 0); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: Queue(QueuedInput::Move, x, y); Queue(QueuedInput::Button, 1, 1); break;
    case WM_RBUTTONUP: Queue(QueuedInput::Move, x, y); Queue(QueuedInput::Button, 1, 0); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: Queue(QueuedInput::Button, 2, 1); break;
    case WM_MBUTTONUP: Queue(QueuedInput::Button, 2, 0); break;
    // The wheel delta is in the high word of wparam. Dividing it by kWheelDelta gives whole
    // notches, rounding toward zero.
    case WM_MOUSEWHEEL: Queue(QueuedInput::Wheel, HiWordSigned(static_cast<intptr_t>(m.wparam)) / kWheelDelta, 0); break;
    // The key code is masked to 9 bits, 0 to 511, which keeps it inside ImGui's 512-entry KeysDown
    // array.
    case WM_KEYDOWN: case WM_SYSKEYDOWN: Queue(QueuedInput::Key, static_cast<int>(m.wparam & 0x1FF), 1); break;
    case WM_KEYUP: case WM_SYSKEYUP: Queue(QueuedInput::Key, static_cast<int>(m.wparam & 0x1FF), 0); break;
    default: break;
  }
}

// Typed text goes straight to ImGui, bypassing the queue. Its characters are added to the glyph
// set first, so the next rebuild can draw them.
void ImguiAddText(const char* utf8) {
  if (!g_ui.ready || !utf8) return;
  AddCodepoints(utf8);
  ImGui::GetIO().AddInputCharactersUTF8(utf8);
}

void ImguiTextInput(bool on) {
  if (on == g_ui.text_input) return;
  g_ui.text_input = on;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

// Unlike ImguiAddText, this initialises on demand and only registers characters, so a dialog can
// ask for its glyphs before it draws them.
void ImguiNeedText(const char* utf8) {
  if (!ImguiInit() || !utf8) return;
  AddCodepoints(utf8);
}

void ImguiBeginFrame() {
  if (!ImguiInit()) return;
  // The rebuild runs before NewFrame, because the atlas must not change while a frame is open.
  if (g_ui.atlas_dirty) RebuildAtlas();
  ImGuiIO& io = ImGui::GetIO();
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  // A zero or negative client size is raised to 1.
  io.DisplaySize = ImVec2(static_cast<float>(w > 0 ? w : 1), static_cast<float>(h > 0 ? h : 1));
  uint32_t now = Millis();
  // When no time has passed or the clock seems to go back, a 60th of a second is used, since ImGui
  // requires a positive delta.
  io.DeltaTime = now > g_ui.last_ms ? static_cast<float>(now - g_ui.last_ms) / 1000.0f : 1.0f / 60.0f;
  g_ui.last_ms = now;
  ApplyQueuedInput();
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui::NewFrame();
}

// Marks the rendered data for painting. Every ImguiPaintOverlay draws it again until
// ImguiClearOverlay is called.
void ImguiEndFrame() {
  if (!g_ui.ready) return;
  ImGui::Render();
  g_ui.overlay = true;
}

// Also drops queued input that has not yet reached ImGui.
void ImguiClearOverlay() {
  g_ui.overlay = false;
  g_ui.painted_overlay = false;
  g_ui.queue.clear();
}

// True only when the most recent paint drew the overlay.
bool ImguiOverlayShown() { return g_ui.painted_overlay; }

void ImguiPaintOverlay() {
  // Reset first, so a paint that draws nothing reports no overlay.
  g_ui.painted_overlay = false;
  if (!g_ui.ready || !g_ui.overlay) return;
  ImDrawData* d = ImGui::GetDrawData();
  if (!d) return;
  ImGui_ImplSDLRenderer_RenderDrawData(d);
  g_ui.painted_overlay = true;
}

// A change of file or size schedules a rebuild for the next frame. The same file and size return
// early even when the text differs, so the new text's characters are not added then.
void ImguiSetSampleFont(const std::string& file, float pixels, const char* utf8_text) {
  if (!ImguiInit()) return;
  if (file == g_ui.sample_file && pixels == g_ui.sample_pixels) return;
  g_ui.sample_file = file;
  g_ui.sample_pixels = pixels;
  g_ui.sample_data.clear();
  // A file that cannot be read leaves no sample font after the rebuild.
  if (!file.empty() && !ReadWholeFile(file, &g_ui.sample_data)) g_ui.sample_data.clear();
  ImFontGlyphRangesBuilder b;
  b.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesDefault());
  // Only this text's characters, plus the default range, go into the sample font.
  if (utf8_text) b.AddText(utf8_text);
  g_ui.sample_ranges.clear();
  b.BuildRanges(&g_ui.sample_ranges);
  g_ui.atlas_dirty = true;
}

// Null while a rebuild is pending, because that rebuild replaces the font.
ImFont* ImguiSampleFont() { return g_ui.atlas_dirty ? nullptr : g_ui.sample_font; }

// Replaces the single picture texture with a static BGR24 copy of w by h pixels, with rows packed
// 3*w bytes apart (w=4 gives a pitch of 12). Returns the texture as the handle ImGui takes for an
// image, or null on bad input, no renderer or failure. The previous texture is destroyed first, so
// an earlier handle must not be drawn after this call.
void* ImguiSetPicture(const uint8_t* bgr, int w, int h) {
  if (g_ui.picture) SDL_DestroyTexture(g_ui.picture);
  g_ui.picture = nullptr;
  SDL_Renderer* r = MainSdlRenderer();
  if (!bgr || w <= 0 || h <= 0 || !r) return nullptr;
  g_ui.picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, w, h);
  if (g_ui.picture) SDL_UpdateTexture(g_ui.picture, nullptr, bgr, w * 3);
  return g_ui.picture;
}

// Glyph count of the UI font, Fonts[0]; 0 before init or before the first build.
int ImguiGlyphCount() {
  if (!g_ui.ready || ImGui::GetIO().Fonts->Fonts.empty()) return 0;
  return ImGui::GetIO().Fonts->Fonts[0]->Glyphs.Size;
}

}  // namespace plat
