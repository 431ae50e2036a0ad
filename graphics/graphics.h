// The graphics subsystem's entry points for start-up and the runtime reset:
// pages, image loading, page operations, sprites and frame composition.
#pragma once
#include <cstdint>

namespace gfx {

// --- life cycle (host/startup.cpp calls these in order) ---
// Registers every graphics builtin (pages, images, page operations, sprites,
// composition).
void RegisterBuiltins();

// Start-up: creates the protected screen page of the client size with its
// target record, and sets the image cache budget from the memory available.
void Init(int32_t width, int32_t height);

// The runtime reset (every new run and before a save is loaded): sprites,
// idle target records, unprotected pages, drawing suspension.
void BeginRun();

// After the start script's initialiser: every page, sprite and target that
// exists now lives for the whole run.
void ProtectInitialState();

// Program end: detaches the screen page and releases everything.
void Shutdown();

// --- the rest ---
// Parts of the registration, one per builtin family.
void RegisterPageBuiltins();
void RegisterGrpBuiltins();
void RegisterSpriteBuiltins();

}  // namespace gfx
