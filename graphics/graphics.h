// The graphics subsystem's entry points for start-up and the runtime reset:
// pages, image loading, page operations, sprites and frame composition.
#pragma once
#include <cstdint>

namespace gfx {

// Registers every graphics builtin (pages, images, page operations, sprites,
// composition).
void RegisterGraphicsBuiltins();

// Start-up: creates the protected screen page of the client size with its
// target record, sets the image cache budget from the memory available, and
// installs the frame seams of the interpreter loop.
void InitGraphics(int32_t width, int32_t height);

// The runtime reset (every new run and before a save is loaded): sprites,
// idle target records, unprotected pages, drawing suspension.
void ResetGraphics();

// After the start script's initialiser: every page, sprite and target that
// exists now lives for the whole run.
void ProtectAll();

// Program end: detaches the screen page and releases everything.
void ShutdownGraphics();

// Parts of the registration, one per builtin family.
void RegisterPageBuiltins();
void RegisterGrpBuiltins();
void RegisterSpriteBuiltins();

}  // namespace gfx
