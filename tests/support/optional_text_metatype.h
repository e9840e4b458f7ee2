#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// Table columns of optional texts; declared once for every test of a folder's executable.
Q_DECLARE_METATYPE(std::optional<QString>)
