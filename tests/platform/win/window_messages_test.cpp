#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/atom_table.h"
#include "platform/win/global_heap.h"
#include "platform/win/window_manager.h"

namespace {

using win::HWND;
using win::WindowManager;

TEST(WindowManagerTest, BroadcastReachesLiveTopLevelWindowsInCreationOrder) {
  WindowManager wm;
  std::vector<std::string> got;
  // Captured by reference, because the window it names is created after the handler that destroys
  // it; it is set by the time the broadcast runs.
  HWND last = 0;
  const HWND first = wm.Create(
      [&](HWND, win::UINT, win::WPARAM, win::LPARAM) {
        got.push_back("first");
        wm.Destroy(last);  // destroyed before its turn comes
        return 0;
      },
      WindowManager::Kind::TopLevel);
  wm.Create([&](HWND, win::UINT, win::WPARAM, win::LPARAM) { got.push_back("hidden"); return 0; },
            WindowManager::Kind::Hidden);
  wm.Create([&](HWND, win::UINT, win::WPARAM, win::LPARAM) { got.push_back("second"); return 0; },
            WindowManager::Kind::TopLevel);
  last = wm.Create([&](HWND, win::UINT, win::WPARAM, win::LPARAM) { got.push_back("last"); return 0; },
                   WindowManager::Kind::TopLevel);
  wm.Send(win::HWND_BROADCAST, 0x03E0, first, 0);
  // The hidden window is passed over, and the destroyed one is skipped although it existed when
  // the broadcast began.
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(wm.IsWindow(last));
}

TEST(WindowManagerTest, PostedMessagesArriveInOrderAndOnlyAtLiveWindows) {
  WindowManager wm;
  std::vector<std::pair<HWND, win::UINT>> got;
  HWND a = 0;
  a = wm.Create(
      [&](HWND self, win::UINT m, win::WPARAM, win::LPARAM) {
        got.emplace_back(self, m);
        if (m == 1) wm.Post(a, 3, 0, 0);  // posted while delivering: delivered in the same run
        return 0;
      },
      WindowManager::Kind::TopLevel);
  const HWND b = wm.Create([&](HWND self, win::UINT m, win::WPARAM, win::LPARAM) { got.emplace_back(self, m); return 0; },
                           WindowManager::Kind::Hidden);
  ASSERT_TRUE(wm.Post(a, 1, 0, 0));
  ASSERT_TRUE(wm.Post(b, 2, 0, 0));
  // Message 2 is already queued for this window. It must be dropped at dispatch and not counted:
  // the 2 returned below are messages 1 and 3, both for the other window.
  wm.Destroy(b);
  EXPECT_FALSE(wm.Post(b, 4, 0, 0));
  EXPECT_EQ(wm.DispatchPosted(), 2u);
  EXPECT_EQ(got, (std::vector<std::pair<HWND, win::UINT>>{{a, 1}, {a, 3}}));
  EXPECT_EQ(wm.PostedCount(), 0u);
  // A new window never takes the handle of one just destroyed, so a late
  // message for the old one cannot reach it.
  const HWND c = wm.Create([](HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }, WindowManager::Kind::Hidden);
  EXPECT_NE(c, b);
  EXPECT_FALSE(wm.IsWindow(0));
}

TEST(AtomTableTest, AtomsAreSharedByNameAndCountedUntilDeleted) {
  win::AtomTable atoms;
  const win::ATOM a = atoms.Add("PROGMAN");
  EXPECT_GE(a, 0xC000);
  // Names match without regard to case, and this second Add raises the count to 2, so two Deletes
  // are needed. The first spelling is the one kept.
  EXPECT_EQ(atoms.Add("progman"), a);
  EXPECT_EQ(atoms.Find("Progman"), a);
  EXPECT_NE(atoms.Add("Other"), a);
  EXPECT_EQ(atoms.Delete(a), 0);
  EXPECT_EQ(atoms.Name(a), "PROGMAN");
  EXPECT_EQ(atoms.Delete(a), 0);
  EXPECT_FALSE(atoms.Name(a));
  // Delete returns 0 on success and the atom itself on failure.
  EXPECT_EQ(atoms.Delete(a), a);  // no such atom any more
  EXPECT_EQ(atoms.Count(), 1u);
  EXPECT_EQ(atoms.Add(""), 0);
  // The empty name and one of 256 characters are both refused with 0.
  EXPECT_EQ(atoms.Add(std::string(256, 'x')), 0);
}

TEST(GlobalHeapTest, BlocksKeepTheirSizeAndBytesUntilFreed) {
  win::GlobalHeap heap;
  const win::HGLOBAL h = heap.Alloc(win::GMEM_MOVEABLE | win::GMEM_DDESHARE, 37);
  ASSERT_NE(h, 0);
  EXPECT_EQ(heap.Size(h), 37u);
  EXPECT_EQ(heap.Flags(h), unsigned(win::GMEM_MOVEABLE | win::GMEM_DDESHARE));
  char* p = heap.Lock(h);
  ASSERT_NE(p, nullptr);
  // The block comes back zeroed although no zeroing flag was passed.
  EXPECT_EQ(std::string(p, 37), std::string(37, '\0'));
  p[36] = 'z';
  EXPECT_TRUE(heap.Unlock(h));
  // One Lock allows one successful Unlock; the second finds nothing locked.
  EXPECT_FALSE(heap.Unlock(h));
  EXPECT_EQ(heap.Lock(h), p);
  // Free succeeds although the Lock just above is still open. It returns 0 on success and the
  // handle on failure, as the repeat shows.
  EXPECT_EQ(heap.Free(h), 0);
  EXPECT_EQ(heap.Free(h), h);
  EXPECT_EQ(heap.Lock(h), nullptr);
  EXPECT_EQ(heap.Alloc(0, 0), 0);
  EXPECT_EQ(heap.Count(), 0u);
}

}  // namespace
