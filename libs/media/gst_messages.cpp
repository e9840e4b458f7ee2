#include "libs/media/gst_messages.h"

#include <algorithm>
#include <cmath>

namespace kivora::media {

QString errorText(GstMessage *message) {
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                                      QString::fromUtf8(error ? error->message : "unknown error"));
    g_clear_error(&error);
    return text;
}

std::optional<double> levelFromMessage(GstMessage *message) {
    const GstStructure *structure = gst_message_get_structure(message);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT || !gst_structure_has_name(structure, "level"))
        return std::nullopt;
    const GValue *rms = gst_structure_get_value(structure, "rms");
    if (!rms)
        return std::nullopt;
    // The level element still reports its channels as a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto *channels = static_cast<GValueArray *>(g_value_get_boxed(rms));
    if (!channels || channels->n_values == 0)
        return std::nullopt;
    const double decibels = g_value_get_double(g_value_array_get_nth(channels, 0));
    G_GNUC_END_IGNORE_DEPRECATIONS
    constexpr double floorDb = -60.0;
    if (!std::isfinite(decibels))
        return 0.0;
    return std::clamp((decibels - floorDb) / -floorDb, 0.0, 1.0);
}

} // namespace kivora::media
