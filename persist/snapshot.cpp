// The save snapshot: what a save point copies from the running game so that
// a later save writes the state of that moment. Strings are immutable and so
// shared with the live variables; arrays are copied, each distinct array once
// per snapshot, so that later changes of the live arrays do not reach it.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "audio/sound.h"
#include "persist/state.h"
#include "runtime/object.h"
#include "runtime/vm.h"
#include "text/text.h"

namespace persist {

using rt::Arr;
using rt::Cell;

namespace {

// The offset of a code address in the frame's block; 0 for none (and for an
// address outside the block, which a running frame never holds).
uint32_t CodeOffset(const rt::CodeBlock* code, const uint8_t* p) {
  if (!code || !p || p < code->bytes || p >= code->bytes + code->size) return 0;
  return static_cast<uint32_t>(p - code->bytes);
}

// A copy that keeps every byte of every string (a text may hold zero bytes)
// and an empty element as empty.
Arr* CopyArray(const Arr* src) {
  Arr* a = rt::NewArr(src->kind, src->dim_a, src->dim_b, src->dim_c);
  int32_t n = src->count();
  if (src->kind != rt::kStringArray) {
    if (n > 0) std::memcpy(a->ints, src->ints, static_cast<size_t>(n) * 4);
    return a;
  }
  for (int32_t i = 0; i < n; ++i) {
    rt::Release(a->strs[i]);
    const rt::Str* s = src->strs[i];
    a->strs[i] = s ? rt::NewStrBytes(s->text, static_cast<size_t>(s->size - 1)) : rt::EmptyStr();
  }
  return a;
}

using ArrayCopies = std::unordered_map<const Arr*, Arr*>;

void CopyTable(const Cell* cells, int32_t n, ArrayCopies* copies, std::vector<Cell>* out) {
  out->reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    Cell c = cells[i];
    if (c.kind == rt::kString) {
      rt::Retain(c.s);
    } else if (rt::IsArrayKind(c.kind)) {
      auto it = copies->find(c.a);
      if (it == copies->end()) {
        it = copies->emplace(c.a, CopyArray(c.a)).first;
      } else {
        rt::Retain(it->second);
      }
      c.a = it->second;
    }
    out->push_back(c);
  }
}

FrameImage ImageOf(const rt::Frame& f) {
  FrameImage im;
  if (f.code && f.code->owner) std::snprintf(im.object, sizeof im.object, "%s", f.code->owner->name);
  if (im.object[0] == '\0') return im;  // code that belongs to no object cannot be found again
  im.pos[kPosIp] = CodeOffset(f.code, f.ip);
  im.pos[kPosDecide] = CodeOffset(f.code, f.decide_target);
  im.pos[kPosCancel] = CodeOffset(f.code, f.cancel_target);
  im.pos[kPosSkip] = CodeOffset(f.code, f.skip_target);
  im.pos[kPosDeferred] = CodeOffset(f.code, f.deferred_target);
  im.pos[kPosRedirect] = CodeOffset(f.code, f.return_redirect);
  return im;
}

}  // namespace

void ClearSnapshotTables() {
  for (std::vector<Cell>& t : g_persist.snapshot.tables) {
    for (Cell& c : t) rt::ReleaseCell(c);
    t.clear();
  }
}

void ClearSnapshot() {
  ClearSnapshotTables();
  Snapshot& s = g_persist.snapshot;
  s.taken = false;
  std::memset(s.comment, 0, sizeof s.comment);
  s.frames.clear();
  std::memset(s.sound, 0, sizeof s.sound);
  s.text_state = 0;
  s.history.clear();
  s.thumb_w = s.thumb_h = 0;
  s.thumb.clear();
}

void TakeSnapshot() {
  rt::Thread* main = rt::FindThread(0);
  if (!main) return;
  Snapshot& s = g_persist.snapshot;
  ClearSnapshotTables();
  ArrayCopies copies;
  CopyTable(rt::g_vm.game.cells, rt::g_vm.game.count, &copies, &s.tables[kGlobals]);
  CopyTable(main->vars.cells, main->vars.count, &copies, &s.tables[kThreadVars]);
  CopyTable(main->stack, main->frames[main->depth].top, &copies, &s.tables[kStack]);

  s.frames.clear();
  for (int d = 0; d <= main->depth; ++d) {
    const rt::Frame& f = main->frames[d];
    FrameImage im = ImageOf(f);
    im.base = f.base;
    im.top = f.top;
    im.discard = f.discard ? 1 : 0;
    im.line = f.line;
    s.frames.push_back(im);
  }
  // Called from the main thread, the innermost frame is executing this
  // save-point call: the image resumes at its start so that a load runs it
  // again. A main thread that is waiting already stands at the instruction it
  // resumes with.
  uint32_t& ip = s.frames.back().pos[kPosIp];
  const rt::Frame& inner = main->frames[main->depth];
  if (rt::CurThread() == main && ip != 0) ip = CodeOffset(inner.code, rt::InstructionStart(inner));

  snd::FillSoundState(s.sound);
  s.text_state = txt::TextStateValue();
  s.history.resize(txt::kHistorySize);
  txt::CopyHistory(s.history.data());
  s.taken = true;
}

}  // namespace persist
