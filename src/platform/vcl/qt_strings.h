#pragma once
#include <QString>
#include <string>

namespace vcl {

// Core strings hold the host's bytes (UTF-8 in practice). Bytes that are not
// valid UTF-8 show as replacement characters; the core copy is never altered.
inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace vcl
