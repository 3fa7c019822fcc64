/*
 * Scripted DirectInput for the input tests: each device answers calls from queues the test fills,
 * takes one HRESULT per read and falls back to S_OK once a queue is empty. FakeDirectInput hands
 * out its two member devices by GUID, so the code under test and the test work on the same
 * keyboard and mouse objects. A test queues records or edits `state`, then calls Signal, which
 * sets the handle last passed to SetEventNotification and so has effect only after that call.
 */
#pragma once
// Scripted DirectInput: a keyboard and a mouse whose buffered records, states
// and answers the test queues. Objects are counted, never deleted by Release.

#include <cstring>
#include <deque>
#include <vector>

#include "FakeDirect3D.h"
#include "dinput.h"
#include "windows.h"

class FakeInputDevice : public FakeUnknown<IDirectInputDevice8A>
{
public:
    // Every attempt is counted, failing ones too, and a scripted failure leaves `acquired`
    // unchanged, so a test can see that a re-acquire was tried and what it left behind.
    HRESULT Acquire() override
    {
        ++acquires;
        if (FAILED(acquireResult))
            return acquireResult;
        acquired = true;
        return S_OK;
    }
    HRESULT Unacquire() override
    {
        acquired = false;
        return S_OK;
    }
    // Copies at most `size` bytes of `state`, which is 256 zero bytes until a test edits it or
    // SetMouseState replaces it; on a failing answer the caller's buffer is untouched.
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        const HRESULT result = Next(stateResults);
        if (SUCCEEDED(result))
            std::memcpy(data, state.data(), std::min<std::size_t>(size, state.size()));
        return result;
    }
    // Hands out records from the front of the queue at a stride of recordSize and writes back how
    // many it gave: with 3 queued and *inOut of 2, two are copied, *inOut stays 2 and one waits
    // for the next read. `reads` counts failing calls too.
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA out, LPDWORD inOut, DWORD) override
    {
        ++reads;
        const HRESULT result = Next(dataResults);
        if (FAILED(result))
            return result;  // leaves the count and the buffer as they were
        DWORD count = 0;
        while (count < *inOut && !records.empty())
        {
            std::memcpy(reinterpret_cast<BYTE*>(out) + count * recordSize, &records.front(),
                        sizeof(records.front()));
            records.pop_front();
            ++count;
        }
        *inOut = count;
        return result;
    }
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        dataFormatFlags = format->dwFlags;
        return S_OK;
    }
    HRESULT SetEventNotification(HANDLE handle) override
    {
        event = handle;
        return S_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        cooperativeFlags = flags;
        return S_OK;
    }
    HRESULT GetProperty(const GUID*, LPDIPROPHEADER) override { return E_NOTIMPL; }
    HRESULT SetProperty(const GUID* property, LPCDIPROPHEADER header) override
    {
        // Only the buffer size is stored; every property, recorded or not, returns
        // setPropertyResult.
        if (property == DIPROP_BUFFERSIZE)
            bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        return setPropertyResult;
    }

    void Queue(DWORD offset, DWORD data, DWORD time = 0)
    {
        records.push_back(DIDEVICEOBJECTDATA{offset, data, time, 0, 0});
    }
    void Signal() { SetEvent(event); }

    bool acquired = false;
    int acquires = 0;
    int reads = 0;
    HRESULT acquireResult = S_OK;
    HRESULT setPropertyResult = S_OK;
    std::deque<HRESULT> stateResults;  // one answer per state read, then S_OK
    std::deque<HRESULT> dataResults;   // one answer per buffered read, then S_OK
    std::deque<DIDEVICEOBJECTDATA> records;
    std::vector<BYTE> state = std::vector<BYTE>(256);
    DWORD dataFormatFlags = 0;
    DWORD cooperativeFlags = 0;
    DWORD bufferSize = 0;
    HANDLE event = nullptr;

private:
    // Pops one scripted answer, so {E_FAIL} fails exactly one call and every later call gets S_OK.
    static HRESULT Next(std::deque<HRESULT>& answers)
    {
        if (answers.empty())
            return S_OK;
        const HRESULT result = answers.front();
        answers.pop_front();
        return result;
    }
};

class FakeDirectInput : public FakeUnknown<IDirectInput8A>
{
public:
    // The GUID is compared byte for byte; a failing createResult wins over both known and unknown
    // GUIDs, and an unknown one otherwise gives DIERR_DEVICENOTREG. Success adds a reference and
    // returns the same member object on every call.
    HRESULT CreateDevice(REFGUID device, LPDIRECTINPUTDEVICE8A* result, LPUNKNOWN) override
    {
        FakeInputDevice* made = nullptr;
        if (std::memcmp(&device, &GUID_SysKeyboard, sizeof(GUID)) == 0)
            made = &keyboard;
        else if (std::memcmp(&device, &GUID_SysMouse, sizeof(GUID)) == 0)
            made = &mouse;
        if (made == nullptr || FAILED(createResult))
            return FAILED(createResult) ? createResult : DIERR_DEVICENOTREG;
        made->AddRef();
        *result = made;
        return S_OK;
    }

    // X and Y are set, the wheel is 0 and all buttons are zeroed; `state` shrinks to
    // sizeof(DIMOUSESTATE) bytes.
    void SetMouseState(LONG x, LONG y)
    {
        DIMOUSESTATE state{x, y, 0, {}};
        mouse.state.assign(reinterpret_cast<BYTE*>(&state), reinterpret_cast<BYTE*>(&state) + sizeof(state));
    }

    HRESULT createResult = S_OK;
    FakeInputDevice keyboard;
    FakeInputDevice mouse;
};
