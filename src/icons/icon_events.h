#pragma once
#include <QObject>
#include <functional>
#include <string>

// Events the icon panels raise. Senders are borrowed; handlers copy what
// they keep.
using TIconClickEvent =
    std::function<void(QObject* Sender, const std::string& Path, const std::string& Selected)>;
using TDirUpdateEvent = std::function<void(QObject* Sender, const std::string& UpdateDir)>;
using TGrowEvent = std::function<void(QObject* Owner, int GrowPos)>;
using TIconRemovedEvent = std::function<void(QObject* Sender)>;

// The scroll bar's codes, in the class library's order.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(QObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
