/*
 * Keeps one OpenAL device and context behind a user count: the first acquire runs Open and the
 * last release tears both down. Device and context are set and cleared together, so a non-null
 * device also means a context was made current. The loopback choice is read only inside Open, so
 * it has no effect on a device already open.
 */
#include "platform/al_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace {

struct AlDeviceState {
    int32_t users = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

AlDeviceState g_Al;
bool g_Loopback = false;

void Open() {
    const ALCint* attributes = nullptr;
    static const ALCint kLoopbackAttributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, 48000, 0};
    if (g_Loopback) {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        // A missing entry point leaves the device null, handled like any failed open.
        g_Al.device = open ? open(nullptr) : nullptr;
        attributes = kLoopbackAttributes;
    } else {
        g_Al.device = alcOpenDevice(nullptr);
    }
    if (!g_Al.device) return;
    g_Al.context = alcCreateContext(g_Al.device, attributes);
    // A device is of no use without a current context, so a failure here undoes the open.
    if (!g_Al.context || !alcMakeContextCurrent(g_Al.context)) {
        if (g_Al.context) alcDestroyContext(g_Al.context);
        alcCloseDevice(g_Al.device);
        g_Al.context = nullptr;
        g_Al.device = nullptr;
    }
}

}  // namespace

bool AlDeviceAcquire() {
    // A failed open is tried again only once every user has let go.
    if (g_Al.users++ == 0) Open();
    return g_Al.device != nullptr;
}

void AlDeviceRelease() {
    if (g_Al.users <= 0) return;
    if (--g_Al.users > 0) return;
    if (g_Al.context) {
        // The context must stop being current before it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_Al.context);
    }
    if (g_Al.device) alcCloseDevice(g_Al.device);
    g_Al.context = nullptr;
    g_Al.device = nullptr;
}

bool AlDeviceUseLoopback(bool on) {
    g_Loopback = on && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback");
    return g_Loopback == on;
}

bool AlDeviceIsOpen() { return g_Al.device != nullptr; }
int32_t AlDeviceUsers() { return g_Al.users; }
