#include "platform/al_device.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {

struct AlDeviceState {
    int32_t users = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

AlDeviceState g_Al;

void Open() {
    g_Al.device = alcOpenDevice(nullptr);
    if (!g_Al.device) return;
    g_Al.context = alcCreateContext(g_Al.device, nullptr);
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
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_Al.context);
    }
    if (g_Al.device) alcCloseDevice(g_Al.device);
    g_Al.context = nullptr;
    g_Al.device = nullptr;
}

bool AlDeviceIsOpen() { return g_Al.device != nullptr; }
int32_t AlDeviceUsers() { return g_Al.users; }
