/*
 * Finds the first camera GStreamer lists and turns its pictures into QImages for the interface.
 * Pictures run from the source through videoconvert and a caps filter into an appsink, whose
 * callback runs on a streaming thread. A queued call then carries a copy of the picture to the
 * feed's own thread, where the signal is emitted. Errors on the bus take the same queued way and
 * close the feed there. One atomic flag, shared by the two threads, keeps more than one picture
 * from waiting.
 */
#include "core/shell/camera_feed.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QMetaObject>

// The capture thread's way in to the feed's private hand-over.
struct CameraFeedAccess {
    static void deliver(CameraFeed &feed, QImage frame) { feed.deliver(std::move(frame)); }
};

namespace {

void initGStreamerForCamera() {
    if (!gst_is_initialized())
        gst_init_check(nullptr, nullptr, nullptr);
}

// The first camera a monitor of video sources lists, probed without starting the monitor; a new
// reference, or null.
GstDevice *findDefaultCamera() {
    initGStreamerForCamera();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    GstCaps *raw = gst_caps_new_empty_simple("video/x-raw");
    gst_device_monitor_add_filter(monitor, "Video/Source", raw);
    gst_caps_unref(raw);
    GList *devices = gst_device_monitor_get_devices(monitor);
    // The chosen device gets a reference of its own, because freeing the list on the next line
    // drops the one the list holds.
    GstDevice *first = devices ? GST_DEVICE(gst_object_ref(devices->data)) : nullptr;
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return first;
}

GstFlowReturn onCameraSample(GstAppSink *sink, gpointer user) {
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    const GstStructure *format = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(format, "width", &width);
    gst_structure_get_int(format, "height", &height);
    GstMapInfo map;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    // BGRx rows are four bytes a pixel, with no padding; in memory that is QImage's RGB32.
    if (width > 0 && height > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // At 640 by 480 this asks for 1228800 bytes. The factors are widened to gsize first, so a
        // large picture cannot overflow int, and a shorter buffer is skipped rather than read past
        // its end.
        if (map.size >= gsize(width) * gsize(height) * 4) {
            const QImage view(map.data, width, height, width * 4, QImage::Format_RGB32);
            // The view only borrows the mapped memory, so a deep copy is made before the unmap;
            // the copy can wait in the event queue after the buffer has been released.
            CameraFeedAccess::deliver(*static_cast<CameraFeed *>(user), view.copy());
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

std::optional<QString> defaultCameraName() {
    GstDevice *camera = findDefaultCamera();
    if (!camera)
        return std::nullopt;
    gchar *name = gst_device_get_display_name(camera);
    const QString result = QString::fromUtf8(name);
    g_free(name);
    gst_object_unref(camera);
    return result;
}

CameraFeed::CameraFeed(QObject *parent) : QObject(parent) {
    GstDevice *camera = findDefaultCamera();
    if (!camera)
        return;
    GstElement *source = gst_device_create_element(camera, nullptr);
    gst_object_unref(camera);
    if (source)
        open(source);
}

CameraFeed::CameraFeed(GstElement *source, QObject *parent) : QObject(parent) {
    initGStreamerForCamera();
    open(source);
}

CameraFeed::~CameraFeed() { close(); }

void CameraFeed::open(GstElement *source) {
    GstElement *pipeline = gst_pipeline_new("camera");
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    // The pipeline takes over the source before the other parts are checked, so releasing the
    // pipeline on either failure path below releases the source with it.
    gst_bin_add(GST_BIN(pipeline), source);
    if (!convert || !caps || !sink) {
        for (GstElement *element : {convert, caps, sink}) {
            // These parts were not yet added to the pipeline and still hold floating references,
            // which are sunk and then dropped here.
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        gst_object_unref(pipeline);
        return;
    }
    // onCameraSample relies on this format: it reads the buffer as four bytes a pixel without
    // looking at the format field.
    GstCaps *bgrx = gst_caps_from_string("video/x-raw,format=BGRx");
    g_object_set(caps, "caps", bgrx, nullptr);
    gst_caps_unref(bgrx);
    // One picture waits at most; the reader only ever wants the newest.
    g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onCameraSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), convert, caps, sink, nullptr);
    if (!gst_element_link_many(source, convert, caps, sink, nullptr)) {
        gst_object_unref(pipeline);
        return;
    }
    GstBus *bus = gst_element_get_bus(pipeline);
    // The handler runs on whichever thread posts the message. Nothing reads the bus queue, so the
    // message is released and dropped here instead of piling up.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer user) -> GstBusSyncReply {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError *error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                const QString text = QString::fromUtf8(error ? error->message : "unknown error");
                g_clear_error(&error);
                auto *feed = static_cast<CameraFeed *>(user);
                // Closing must wait for the feed's thread: setting the pipeline to NULL joins the
                // streaming threads, and one of them may be the thread running this handler. With
                // the feed as context, the call is discarded if the feed is destroyed first.
                QMetaObject::invokeMethod(
                    feed,
                    [feed, text] {
                        feed->close();
                        Q_EMIT feed->failed(text);
                    },
                    Qt::QueuedConnection);
            }
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
    pipeline_ = pipeline;
    // After a failed start isOpen() is false at once, but an error already posted to the bus still
    // reaches failed() later through the queued call; its close() then finds no pipeline and
    // returns.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        close();
}

void CameraFeed::close() {
    if (!pipeline_)
        return;
    // NULL joins the streaming threads: no picture reaches this feed afterwards.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
}

void CameraFeed::deliver(QImage frame) {
    // If pictures A, B and C come before the interface's thread runs, A finds the flag false and
    // is queued, while B and C find it true and are dropped.
    if (framePending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, frame = std::move(frame)] {
            // Cleared before the signal, so a picture that arrives while the receivers are still
            // working on this one can be queued.
            framePending_ = false;
            Q_EMIT frameArrived(frame);
        },
        Qt::QueuedConnection);
}
