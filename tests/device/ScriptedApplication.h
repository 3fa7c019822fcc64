#pragma once
// An application whose Direct3D object is a scripted fake, so that engine code
// that registers device objects or asks for declarations runs on the fake.

#include "FakeDirect3D.h"
#include "device/Application.h"

class ScriptedApplication : public Application
{
public:
    explicit ScriptedApplication(FakeDirect3D* direct3d) : direct3d_(direct3d) {}

protected:
    IDirect3D9* LoadDirect3D() override
    {
        if (direct3d_ != nullptr)
            direct3d_->AddRef();
        return direct3d_;
    }

private:
    FakeDirect3D* direct3d_;
};
