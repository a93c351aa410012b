// Paths and the engine's texts are 8-bit, in the system's encoding; Qt's texts are
// Unicode. They meet here.
#pragma once

#include <QString>
#include <string>

namespace corvanel::gui {

inline QString Local(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

inline std::string Local(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

}  // namespace corvanel::gui
