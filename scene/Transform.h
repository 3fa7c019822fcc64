#pragma once
// A placement described by its parts: a base matrix, a scale, a viewing frame
// (direction and up) and a position. The matrix is built only when asked for
// after a part changed: base first, then scale, frame and position.

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "scene/AnimationSource.h"

class Transform : public virtual AnimationSource
{
public:
    Transform() = default;
    ~Transform() override = default;

    // Back to the defaults: identity base, scale (1, 1, 1), position 0,
    // direction (0, 0, 1), up (0, 1, 0).
    void Reset();

    void SetPosition(float x, float y, float z);
    void SetDirection(float x, float y, float z);
    void SetUp(float x, float y, float z);
    void SetOrientation(const Vector3& direction, const Vector3& up);
    void SetScale(float sx, float sy, float sz);
    void SetBaseMatrix(Matrix base);

    const Vector3& GetPosition() const { return position_; }
    const Vector3& GetDirection() const { return direction_; }
    const Vector3& GetUp() const { return up_; }
    void GetOrientation(Vector3& direction, Vector3& up) const;
    const Vector3& GetScale() const { return scale_; }
    const Matrix& GetBaseMatrix() const { return base_; }
    // True while a part changed since the matrix was last built.
    bool IsDirty() const { return dirty_; }

    // base x (scale, frame and position), rebuilt only after a change.
    virtual Matrix GetMatrix();

    // The matrix, whatever the time; true.
    bool Evaluate(float time, Matrix& out) override;

private:
    Matrix base_ = Matrix::Identity;
    Vector3 scale_{1.0f, 1.0f, 1.0f};
    Vector3 direction_{0.0f, 0.0f, 1.0f};
    Vector3 up_{0.0f, 1.0f, 0.0f};
    Vector3 position_;
    Matrix cached_;
    bool dirty_ = true;
};
