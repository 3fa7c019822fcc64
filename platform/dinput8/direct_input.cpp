/*
 * Defines the DirectInput identifiers and the predefined keyboard and mouse data formats, and
 * implements the object that DirectInput8Create returns. DirectInput8Create checks its arguments
 * in a fixed order, subscribes the input feed once, and hands out a DirectInput object. That
 * object's CreateDevice makes keyboard or mouse Device objects and passes itself to each one. The
 * format tables point into namespace-scope object arrays, and each object's offset locates its
 * field in the device state.
 */
#include <array>

#include "dinput.h"
#include "platform/dinput8/device.h"
#include "platform/dinput8/message_feed.h"
#include "platform/win32/com_object.h"

const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID IID_IDirectInputDevice8A = {
    0x54D41080, 0xDC15, 0x4833, {0xA4, 0x1B, 0x74, 0x8F, 0x73, 0xA3, 0x81, 0x79}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace
{

// The objects of the predefined formats, by offset. The stand-in reads only a
// format's data size and axis mode; the objects are there for callers that
// inspect them.
std::array<DIOBJECTDATAFORMAT, 256> MakeKeyboardObjects()
{
    // Each keyboard object's offset is its own index, so scan code k maps to byte k of the
    // 256-byte state. For example, DIK_A (0x1E) maps to offset 30.
    std::array<DIOBJECTDATAFORMAT, 256> objects{};
    for (DWORD key = 0; key < objects.size(); ++key)
    {
        objects[key] = DIOBJECTDATAFORMAT{nullptr, key, 0, 0};
    }
    return objects;
}

std::array<DIOBJECTDATAFORMAT, 256> gKeyboardObjects = MakeKeyboardObjects();
// Eleven objects: the three axes, then eight buttons, with DIMOFS_ offsets measured in
// DIMOUSESTATE2.
DIOBJECTDATAFORMAT gMouseObjects[] = {
    {nullptr, DIMOFS_X, 0, 0},       {nullptr, DIMOFS_Y, 0, 0},       {nullptr, DIMOFS_Z, 0, 0},
    {nullptr, DIMOFS_BUTTON0, 0, 0}, {nullptr, DIMOFS_BUTTON1, 0, 0}, {nullptr, DIMOFS_BUTTON2, 0, 0},
    {nullptr, DIMOFS_BUTTON3, 0, 0}, {nullptr, DIMOFS_BUTTON4, 0, 0}, {nullptr, DIMOFS_BUTTON5, 0, 0},
    {nullptr, DIMOFS_BUTTON6, 0, 0}, {nullptr, DIMOFS_BUTTON7, 0, 0},
};

}  // namespace

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT),
                                     sizeof(DIOBJECTDATAFORMAT),
                                     DIDF_RELAXIS,
                                     256,
                                     static_cast<DWORD>(gKeyboardObjects.size()),
                                     gKeyboardObjects.data()};
// Only the first 7 objects are listed here (X, Y, Z and buttons 0 to 3), matching DIMOUSESTATE's
// four buttons, while c_dfDIMouse2 lists all 11. Both structs share the layout of the axes and the
// first four buttons, so the same offsets hold for both.
const DIDATAFORMAT c_dfDIMouse = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE), 7, gMouseObjects};
const DIDATAFORMAT c_dfDIMouse2 = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE2), 11, gMouseObjects};

namespace varnholm::dinput8
{
namespace
{

class DirectInput final : public win32::ComObject<IDirectInput8A>
{
public:
    DirectInput() : ComObject(&IID_IDirectInput8A) {}

    HRESULT CreateDevice(REFGUID device, LPDIRECTINPUTDEVICE8A* result, LPUNKNOWN outer) override
    {
        // The null check comes before *result is written. Clearing it right after means every
        // later failure leaves the caller's pointer null.
        if (!result)
        {
            return E_POINTER;
        }
        *result = nullptr;
        if (outer)
        {
            return DIERR_NOAGGREGATION;
        }
        if (device == GUID_SysKeyboard)
        {
            *result = new Device(DeviceKind::Keyboard, this);
            return DI_OK;
        }
        if (device == GUID_SysMouse)
        {
            *result = new Device(DeviceKind::Mouse, this);
            return DI_OK;
        }
        // Any GUID other than the system keyboard or mouse fails here.
        return DIERR_DEVICENOTREG;
    }

private:
    // Private, so outside code can neither delete a DirectInput directly nor create one on the
    // stack. Destruction goes through the virtual destructor that ComObject declares.
    ~DirectInput() override = default;
};

}  // namespace
}  // namespace varnholm::dinput8

// Checks run in this order: null result, version too old, version too new, aggregation, interface.
// Only a version exactly equal to DIRECTINPUT_VERSION passes, so 0x0700 gets
// DIERR_OLDDIRECTINPUTVERSION.
extern "C" HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD version, REFIID interfaceId, LPVOID* result,
                                             LPUNKNOWN outer)
{
    if (!result)
    {
        return DIERR_INVALIDPARAM;
    }
    *result = nullptr;
    if (version < DIRECTINPUT_VERSION)
    {
        return DIERR_OLDDIRECTINPUTVERSION;
    }
    if (version > DIRECTINPUT_VERSION)
    {
        return DIERR_BETADIRECTINPUTVERSION;
    }
    if (outer)
    {
        return DIERR_NOAGGREGATION;
    }
    if (interfaceId != IID_IDirectInput8A)
    {
        return DIERR_NOINTERFACE;
    }
    // The feed is connected before the object exists, so devices made from it receive input.
    // Repeated calls subscribe only once.
    varnholm::dinput8::ConnectInputStream();
    *result = static_cast<IDirectInput8A*>(new varnholm::dinput8::DirectInput());
    return DI_OK;
}
