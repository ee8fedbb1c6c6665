// System functions 47 to 59 and 188: files by counted name and handle, the date and time
// record, the millisecond clock and delays.
#include "runtime/file.h"
#include "runtime/timer.h"
#include "vp/sys/adapters.h"

namespace {

// The bytes that must lie below the top of the space before a time record is handed to the timer
// routines.
constexpr uint32_t kTimeRec = 11;

// This only changes the pointer type. The text need not end in a zero, so the span's length has to
// travel with it.
const char* Name(const VpSpan& s) { return reinterpret_cast<const char*>(s.p); }

}  // namespace

// A null name arrives as a null pointer with length 0, and a name that crosses the top of the
// space is shortened to the part below it.
W16 VpSysFileCreate(B8 fatal, A name, D32 length) {
  const VpSpan s = VpSpanAt(name, length.v);
  return {static_cast<uint16_t>(FileCreate(fatal.v, Name(s), s.n))};
}

W16 VpSysFileDelete(B8 fatal, A name, D32 length) {
  const VpSpan s = VpSpanAt(name, length.v);
  return {static_cast<uint16_t>(FileDelete(fatal.v, Name(s), s.n))};
}

D32 VpSysFileOpen(B8 fatal, A name, D32 length, B8 mode) {
  const VpSpan s = VpSpanAt(name, length.v);
  return {static_cast<uint32_t>(FileOpen(fatal.v, Name(s), s.n, mode.v))};
}

void VpSysFileClose(D32 handle) { FileClose(static_cast<int32_t>(handle.v)); }

// The count is cut before the read: with 16 bytes left below the top, a request for 100 asks
// FileRead for 16.
D32 VpSysFileRead(B8 fatal, D32 handle, A buffer, D32 count) {
  const VpSpan s = VpSpanAt(buffer, count.v);
  return {static_cast<uint32_t>(FileRead(fatal.v, static_cast<int32_t>(handle.v), s.p, s.n))};
}

D32 VpSysFileWrite(B8 fatal, D32 handle, A buffer, D32 count) {
  const VpSpan s = VpSpanAt(buffer, count.v);
  return {static_cast<uint32_t>(FileWrite(fatal.v, static_cast<int32_t>(handle.v), s.p, s.n))};
}

// Handle and offset are reinterpreted as signed, so a VP program passes a negative offset in two's
// complement.
D32 VpSysFileSeek(B8 fatal, D32 handle, D32 offset, B8 mode) {
  return {static_cast<uint32_t>(FileSeek(fatal.v, static_cast<int32_t>(handle.v),
                                         static_cast<int32_t>(offset.v), mode.v))};
}

W16 VpSysFileSize(B8 fatal, D32 handle, D32 size) {
  return {static_cast<uint16_t>(FileSize(fatal.v, static_cast<int32_t>(handle.v), size.v))};
}

// The two names are cut independently, each with its own length.
W16 VpSysFileRename(B8 fatal, A oldName, D32 oldLength, A newName, D32 newLength) {
  const VpSpan o = VpSpanAt(oldName, oldLength.v), n = VpSpanAt(newName, newLength.v);
  return {static_cast<uint16_t>(FileRename(fatal.v, Name(o), o.n, Name(n), n.n))};
}

// A record that does not fit below the top of the space is neither written nor read.
void VpSysTimeGet(A record) {
  if (VpFits(record.v, kTimeRec)) TimeGet(VpMem + record.v);
}

W16 VpSysTimeSet(W16 ignored, A record) {
  // The first argument is still passed on to TimeSet, whatever its name says.
  if (VpFits(record.v, kTimeRec)) return {static_cast<uint16_t>(TimeSet(ignored.v, VpMem + record.v))};
  return {1};
}

D32 VpSysTimeClock() { return {TimeClock()}; }

void VpSysTimeDelay(D32 ms) { TimeDelay(ms.v); }

D32 VpSysFileLength(D32 handle) { return {FileLength(static_cast<int32_t>(handle.v))}; }
