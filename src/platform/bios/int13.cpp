/*
 * Answers int 13h calls for the floppy units out of one process-wide state that holds the units,
 * the diskette parameter table and the observer. Int13 picks the unit from DL and the work from
 * AH; helpers decode the other registers, call the unit and hand back a status, which ends up in
 * AH and carry. A call that reaches a unit is logged there, then shown to the observer.
 */
#include "platform/bios/int13.h"

#include <memory>
#include <stdexcept>

#include "platform/bios/floppy_formats.h"

namespace bios {

namespace {

struct Machine {
  std::array<std::unique_ptr<FloppyUnit>, kUnitCount> units{std::make_unique<FloppyUnit>(0),
                                                            std::make_unique<FloppyUnit>(1)};
  DisketteParameterTable table{kDefaultParameterTable};
  bool tableReachable = true;
  CallObserver observer;
};

// Built on the first call, so static initializers elsewhere may use it in any order.
Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// Cylinder numbers carry bits 8-9 in CL bits 6-7.
std::uint32_t Cylinder(const Registers& r) { return std::uint32_t(r.ch()) | std::uint32_t(r.cl() & 0xC0) << 2; }
// The mask drops the two cylinder bits: CL = 45h is sector 5, and its bit 6 adds 256 to the
// cylinder.
std::uint32_t SectorNumber(const Registers& r) { return r.cl() & 0x3F; }

int InstalledDrives() {
  int n = 0;
  for (auto& u : TheMachine().units) n += u->DriveType() != 0;
  return n;
}

// A refusal by the first two checks leaves AL at the requested count; past them AL becomes the
// count done.
std::uint8_t Transfer(FloppyUnit& unit, Registers& r) {
  const std::uint32_t count = r.al;
  if (count == 0) return kBadCommand;
  // A verify moves no data, so it may come with an empty buffer; a read of 3 sectors needs 1536
  // bytes.
  if (r.ah != kVerifySectors && r.buffer.size() < std::size_t(count) * kSectorSize) return kDmaBoundary;
  if (const std::uint8_t injected = unit.TakeInjectedFailure()) {
    r.al = 0;
    return injected;
  }
  std::uint32_t done = 0;
  std::uint8_t status = kBadCommand;
  const std::uint32_t track = Cylinder(r), head = r.dh(), sector = SectorNumber(r);
  if (r.ah == kReadSectors) status = unit.Read(track, head, sector, count, r.buffer.data(), done);
  if (r.ah == kWriteSectors) status = unit.Write(track, head, sector, count, r.buffer.data(), done);
  if (r.ah == kVerifySectors) status = unit.Verify(track, head, sector, count, done);
  r.al = std::uint8_t(done);
  return status;
}

std::uint8_t Format(FloppyUnit& unit, Registers& r) {
  if (const std::uint8_t injected = unit.TakeInjectedFailure()) return injected;
  // The controller formats as many sectors as the parameter table says;
  // the count in AL is not used (as on the AT BIOS).
  DisketteParameterTable& t = TheMachine().table;
  // The table is read at each call, so a change made through ParameterTableVector affects the next
  // format.
  return unit.FormatTrack(Cylinder(r), r.dh(), t.SectorsPerTrack(), r.buffer, t.SizeCode(), t.FillerByte(),
                          t.FormatGapLength());
}

void DriveParameters(FloppyUnit& unit, Registers& r) {
  r.ah = kOk;
  r.al = 0;
  r.bx = 0;
  r.cx = 0;
  r.dx = std::uint16_t(InstalledDrives());
  if (const DriveTypeInfo* info = DriveTypeInfoOf(unit.DriveType())) {
    r.bx = info->type;
    // Highest numbers, not counts: track 79 and sector 18 give CX = 4F12h.
    r.cx = std::uint16_t(info->maxTrack << 8 | info->maxSector);
    r.dx = std::uint16_t(info->maxHead << 8 | InstalledDrives());
  }
}

}  // namespace

FloppyUnit& Unit(int n) {
  if (n < 0 || n >= kUnitCount) throw std::out_of_range("no such floppy unit");
  return *TheMachine().units[std::size_t(n)];
}

DisketteParameterTable* ParameterTableVector() {
  Machine& m = TheMachine();
  return m.tableReachable ? &m.table : nullptr;
}

void SetParameterTableReachable(bool reachable) { TheMachine().tableReachable = reachable; }

void SetCallObserver(CallObserver observer) { TheMachine().observer = std::move(observer); }

namespace {

// The unit's log comes first, so an observer finds the call already recorded.
void Log(FloppyUnit& unit, const CallRecord& call) {
  unit.LogCall(call);
  if (TheMachine().observer) TheMachine().observer(unit.Number(), call);
}

}  // namespace

void Int13(Registers& r) {
  const std::uint8_t function = r.ah;
  const int unitNumber = r.dl();
  std::uint8_t status = kBadCommand;
  if (unitNumber < kUnitCount) {
    FloppyUnit& unit = Unit(unitNumber);
    // Copied before the dispatch because the handlers overwrite AL, CX and DX, and the log must
    // show what was asked.
    const CallRecord request{function, Cylinder(r), r.dh(), SectorNumber(r), r.al, 0};
    switch (function) {
      case kReset: status = unit.DriveType() ? kOk : kTimeout; break;
      case kReadSectors:
      case kWriteSectors:
      case kVerifySectors: status = Transfer(unit, r); break;
      case kFormatTrack: status = Format(unit, r); break;
      case kDriveParameters:
        DriveParameters(unit, r);
        status = kOk;
        break;
      case kDiskType: {
        // AH = 0 no drive, 1 diskette without change line, 2 with one.
        const DriveTypeInfo* info = DriveTypeInfoOf(unit.DriveType());
        // AH is an answer here, not a status, so this case returns early: the common ending would
        // set carry for any nonzero type.
        r.ah = info ? info->changeLine : 0;
        r.carry = false;
        Log(unit, {request.function, request.track, request.head, request.sector, request.count, r.ah});
        return;
      }
      case kSetDasdType: status = unit.SetDasdType(r.al); break;
      // CH and CL give the last cylinder's number, from 0, hence the 1 added: 79 means 80 tracks.
      // Sectors count from 1 and need no change.
      case kSetMediaType: status = unit.SetMediaType(Cylinder(r) + 1, SectorNumber(r)); break;
      default: break;
    }
    Log(unit, {request.function, request.track, request.head, request.sector, request.count, status});
  }
  r.ah = status;
  r.carry = status != kOk;
}

// The unit objects stay and are only cleared, so references obtained from Unit remain valid.
void ResetMachine() {
  Machine& m = TheMachine();
  for (auto& u : m.units) {
    u->AbortReplace();
    u->Eject();
    u->SetDriveType(0);
    u->ClearFaults();
    u->ClearCalls();
    u->SetLockWait(kDefaultLockWait);
  }
  m.table.bytes = kDefaultParameterTable;
  m.tableReachable = true;
  m.observer = nullptr;
}

}  // namespace bios
