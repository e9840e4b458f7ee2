// Prints the audio devices a GStreamer device monitor lists in this process, one a line:
// class, label, the element it makes and PulseAudio's name for it (empty where there is none),
// separated by tabs. A process of its own: GStreamer's PipeWire device provider cannot be started
// again in a process once it has been stopped, and stopping it now and then frees memory twice
// (PipeWire 0.3.65), so the process ends without stopping it.
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    gst_init(&argc, &argv);
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    if (!gst_device_monitor_start(monitor)) {
        std::fprintf(stderr, "the device monitor did not start\n");
        return 1;
    }
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *item = devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        gchar *deviceClass = gst_device_get_device_class(device);
        gchar *label = gst_device_get_display_name(device);
        GstElement *element = gst_device_create_element(device, nullptr);
        gchar *internalName = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name"))
            g_object_get(device, "internal-name", &internalName, nullptr);
        std::printf("%s\t%s\t%s\t%s\n", deviceClass, label,
                    element ? GST_OBJECT_NAME(gst_element_get_factory(element)) : "", internalName ? internalName : "");
        if (element)
            gst_object_unref(element);
        g_free(internalName);
        g_free(label);
        g_free(deviceClass);
    }
    std::fflush(stdout);
    std::_Exit(0);
}
