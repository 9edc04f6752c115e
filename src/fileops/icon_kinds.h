#pragma once
// The types the panels, the icons and the file operations share: the plain
// values of entry_kinds.h, an icon's entries with its shift state, and the
// events the panels raise. It lives with the file operations, the lowest of
// the parts that use it; nothing here knows a panel or an icon.
#include <QObject>
#include <functional>
#include <string>

#include "fileops/entry_kinds.h"

// What an icon stands for: one end of a transfer, and LastShift, the shift
// state of the last mouse event on the icon.
struct TIconEntries : TTransferEnd {
  TIconEntries() = default;
  TIconEntries(const TTransferEnd& End) : TTransferEnd(End) {}
  Qt::KeyboardModifiers LastShift;
};

// Events the panels raise. Senders are borrowed; handlers copy what they keep.
using TIconClickEvent =
    std::function<void(QObject* Sender, const std::string& Path, const std::string& Selected)>;
using TDirUpdateEvent = std::function<void(QObject* Sender, const std::string& UpdateDir)>;
using TGrowEvent = std::function<void(QObject* Owner, int GrowPos)>;
using TIconRemovedEvent = std::function<void(QObject* Sender)>;
// The browse panel's report of a new selection: the directory with a
// trailing backslash (the drive text for a drive), the names list, the
// count, the columns scrolled out to the left, the kind, and the column
// that holds the selection (1 the drive list).
using TMyNewPathEvent = std::function<void(const std::string& NewPathName, const std::string& MultiString,
                                           int NumSelect, int newLeft, IconKindType SelectType, int PathLength)>;
using TBrowseListDblClickEvent = std::function<void()>;

// The scroll bar's codes, in the class library's order.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(QObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
