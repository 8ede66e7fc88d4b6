// The screen of the Win32 binding: the window, starting and closing it, and
// presenting the framebuffer in it. The picture is scaled by the binding into
// a back buffer of the client area's size (nearest neighbour, 4:3, black bars
// around it), only where the framebuffer changed, and only that part is copied
// to the window: an idle window costs nothing, and a readout that changes
// costs a few tiles.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/framebuffer.h"
#include "console/win32/resource_ids.h"
#include "console/win32/system_text.h"
#include "console/win32/win32_console.h"
#include "console/win32/win32_internal.h"
#include "console/window/changed_part.h"
#include "console/window/picture_scaler.h"
#include "console/window/screen_geometry.h"

namespace spectro {
namespace {

// What StartGraphics returns.
constexpr int kStarted = 0;
constexpr int kNoWindow = 2;
constexpr int kNoSurface = 3;

constexpr wchar_t kWindowClass[] = L"spectro_window";
constexpr WORD kBitsPerPixel = 32;
// WM_SYSCOMMAND: the low four bits of wParam are the system's own.
constexpr WPARAM kSystemCommandMask = 0xFFF0;
// SC_KEYMENU with this lParam is Alt+Space, which opens the window menu.
constexpr LPARAM kWindowMenuKey = ' ';
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// The client area's picture: a 32-bit top-down DIB section in a memory DC.
struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* pixels = nullptr;  // 0x00RRGGBB, rows `size.width` apart
  PixelSize size;
};

struct Screen {
  HWND window = nullptr;
  BackBuffer back;
  PixelRect picture;                         // where the 640 x 350 go in the back buffer
  std::vector<std::uint16_t> sourceColumns;  // for that picture
  Framebuffer shown{};                       // what the back buffer shows
  win32::Clock::time_point frame{};          // of the last present
  bool fullScreen = false;
  WINDOWPLACEMENT windowed{};  // to return to from full screen
};
Screen screen;
std::atomic<win32::Clock::time_point> lastFrameStart{};

std::string startFailure;  // the system's reason for the last failed start

void FreeBackBuffer() {
  BackBuffer& back = screen.back;
  if (back.dc != nullptr) {
    SelectObject(back.dc, back.previous);
    DeleteDC(back.dc);
  }
  if (back.bitmap != nullptr) DeleteObject(back.bitmap);
  back = {};
}

PixelSize ClientSize(HWND window) {
  RECT client{};
  if (!GetClientRect(window, &client)) return {};
  return {client.right - client.left, client.bottom - client.top};
}

// A back buffer of the client area's size, the picture scaled into it whole;
// false when none can be made (an empty client area while minimised included).
bool RebuildBackBuffer() {
  const PixelSize size = ClientSize(screen.window);
  if (size == screen.back.size && screen.back.pixels != nullptr) return true;
  FreeBackBuffer();
  if (size.width <= 0 || size.height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kBitsPerPixel;
  info.bmiHeader.biCompression = BI_RGB;
  BackBuffer& back = screen.back;
  void* bits = nullptr;
  back.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  back.dc = CreateCompatibleDC(nullptr);
  if (back.bitmap == nullptr || back.dc == nullptr || bits == nullptr) {
    startFailure = win32::SystemErrorText(GetLastError());
    FreeBackBuffer();
    return false;
  }
  back.previous = SelectObject(back.dc, back.bitmap);
  back.pixels = static_cast<std::uint32_t*>(bits);
  back.size = size;
  // The bars around the picture are black, as is every colour 0 pixel.
  std::memset(back.pixels, 0,
              static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) *
                  sizeof(std::uint32_t));
  screen.picture = PictureRect(size);
  screen.sourceColumns = SourceColumns(screen.picture);
  return true;
}

void Present(bool whole) {
  screen.frame = FrameOfPresent(screen.frame, win32::Clock::now());
  lastFrameStart = screen.frame;
  const PixelSize before = screen.back.size;
  if (!RebuildBackBuffer()) return;
  if (screen.back.size != before) whole = true;  // a new back buffer holds only the bars
  const std::vector<PixelRect> regions =
      RegionsToPresent(whole, dirtyTiles, framebuffer, screen.shown);
  if (regions.empty()) return;
  GdiFlush();  // GDI is done with the DIB section's pixels before they change
  const WindowColours& colours = EGA_PALETTE;  // 0x00RRGGBB, as the DIB section takes them
  const auto pitch = static_cast<std::size_t>(screen.back.size.width);
  HDC window = GetDC(screen.window);
  std::uint64_t pixels = 0;
  for (const PixelRect& region : regions) {
    CopyRegion(framebuffer, screen.shown, region);
    ScaleRegion(framebuffer, colours, screen.picture, screen.sourceColumns, region,
                screen.back.pixels, pitch);
    const PixelRect rect = whole ? PixelRect{0, 0, screen.back.size.width, screen.back.size.height}
                                 : WindowRectOf(region, screen.picture);
    if (window != nullptr) {
      BitBlt(window, rect.x, rect.y, rect.width, rect.height, screen.back.dc, rect.x, rect.y,
             SRCCOPY);
      pixels += static_cast<std::uint64_t>(rect.width) * static_cast<std::uint64_t>(rect.height);
    }
  }
  if (window != nullptr) ReleaseDC(screen.window, window);
  win32::TracePresent(win32::KeysRead(), pixels);
}

// The window asks for a part it lost (uncovered, restored): the back buffer
// still holds it.
void Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr && screen.back.dc != nullptr) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, screen.back.dc, r.left, r.top,
           SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (win32::HandleKeyMessage(message, wParam, lParam)) return 0;
      break;
    case WM_SYSCOMMAND:
      // Alt or F10 on its own would open the window menu, which would then take
      // the keys meant for the program.
      if ((wParam & kSystemCommandMask) == SC_KEYMENU && lParam != kWindowMenuKey) return 0;
      break;
    case WM_CLOSE:
      win32::RequestQuit(QuitCause::WindowClosed);  // the window goes in CloseGraphics
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // never holds the session up: WM_ENDSESSION keeps the run
    case WM_ENDSESSION:
      // Windows may end the process as soon as this returns.
      if (wParam != FALSE) win32::EndSession();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the back buffer covers the whole client area
    case WM_SIZE:
      if (screen.window != nullptr && RebuildBackBuffer()) {
        Present(true);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The usable part of the desktop (less the task bar) that a client area can
// take, after the window's frame.
PixelSize UsableClientSize() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return {};
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  return {(work.right - work.left) - (frame.right - frame.left),
          (work.bottom - work.top) - (frame.bottom - frame.top)};
}

std::wstring WideProgramName() {
  std::array<wchar_t, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring name(path.data(), std::min<std::size_t>(length, path.size()));
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::wstring extension = L".exe";
  if (name.size() > extension.size() &&
      CompareStringOrdinal(name.c_str() + name.size() - extension.size(), -1, extension.c_str(), -1,
                           TRUE) == CSTR_EQUAL) {
    name.resize(name.size() - extension.size());
  }
  return name.empty() ? L"spectro" : name;
}

// The title of the program's Start-menu entry, from its resources ("spectro
// (COM2)"); the program's file name when it has none.
std::wstring WindowTitle() {
  const wchar_t* text = nullptr;
  // With a length of 0, LoadStringW points into the resource itself.
  const int length = LoadStringW(GetModuleHandleW(nullptr), SPECTRO_WINDOW_TITLE,
                                 reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return WideProgramName();
  return std::wstring(text, static_cast<std::size_t>(length));
}

// The program's own icon, or Windows' one for programs when it has none.
HICON ProgramIcon(HINSTANCE instance) {
  const HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(SPECTRO_PROGRAM_ICON));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

int FailStart(int result) {
  if (startFailure.empty()) startFailure = win32::SystemErrorText(GetLastError());
  FreeBackBuffer();
  if (screen.window != nullptr) DestroyWindow(screen.window);
  screen = {};
  win32::CloseTone();
  return result;
}

}  // namespace

int StartGraphics() {
  if (screen.window != nullptr) return kStarted;
  startFailure.clear();
  // One picture pixel to the screen's own pixels, not stretched again by the
  // desktop's scaling.
  SetProcessDPIAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A device context of the window's own, made once: each present takes it
  // as it is instead of setting up one of the shared ones anew.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = ProgramIcon(instance);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return FailStart(kNoWindow);
  }

  const PixelSize client = InitialWindowSize(UsableClientSize());
  RECT outer{0, 0, client.width, client.height};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  const std::wstring title = WindowTitle();
  screen.window = CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                  nullptr, nullptr, instance, nullptr);
  if (screen.window == nullptr) return FailStart(kNoWindow);

  win32::StartInput();
  win32::OpenPresentTrace();
  win32::OpenTone();
  ShowWindow(screen.window, SW_SHOWNORMAL);
  if (!RebuildBackBuffer()) return FailStart(kNoSurface);
  Present(true);
  SetForegroundWindow(screen.window);
  win32::AnswerQuitRequest();  // one that came while the window opened
  return kStarted;
}

void CloseGraphics() {
  if (screen.window == nullptr) return;
  win32::CloseTone();
  win32::ClosePresentTrace();
  const HWND window = screen.window;
  screen.window = nullptr;  // its last messages change nothing
  DestroyWindow(window);
  FreeBackBuffer();
  screen = {};
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

std::string GraphicsErrorText(int result) {
  if (result == kStarted) return {};
  return "cannot start the graphics: " + (startFailure.empty() ? "unknown reason" : startFailure);
}

void PresentNow() {
  if (screen.window != nullptr) Present(true);
}

void PresentDue() {
  if (screen.window != nullptr && dirtyTiles.any()) Present(false);
}

namespace win32 {

HWND Window() { return screen.window; }

namespace {

// A minimised window shows nothing: its changes wait for the restore, which
// presents the whole picture.
bool PresentPending() {
  return screen.window != nullptr && dirtyTiles.any() && !IsIconic(screen.window);
}

}  // namespace

void PresentIfDue(Clock::time_point now) {
  if (PresentPending() && now >= screen.frame + FRAME_INTERVAL) Present(false);
}

Clock::time_point NextPresentDue() {
  return PresentPending() ? screen.frame + FRAME_INTERVAL : Clock::time_point::max();
}

Clock::time_point LastFrameStart() noexcept { return lastFrameStart.load(); }

void ShiftFrames(Clock::duration later) {
  screen.frame += later;
  lastFrameStart = screen.frame;
}

void ToggleFullScreen() {
  const HWND window = screen.window;
  if (!screen.fullScreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    screen.windowed.length = sizeof screen.windowed;
    if (!GetWindowPlacement(window, &screen.windowed) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      return;
    }
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    screen.fullScreen = true;
  } else {
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(kWindowStyle | WS_VISIBLE));
    SetWindowPlacement(window, &screen.windowed);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    screen.fullScreen = false;
  }  // the WM_SIZE that follows presents
}

const std::string& ProgramName() {
  static const std::string name = Utf8FromWide(WideProgramName());
  return name;
}

}  // namespace win32
}  // namespace spectro
