#pragma once
// Stand-in for the camera service until the camera subsystem lands: cameras by id, each with a
// view and a projection matrix whose product and its inverse are rebuilt when the view is
// flagged dirty. Matrices are 4 x 4, row-major, applied to row vectors (translation in row 3).
#include <cstdint>

class CViewCamera {
public:
    explicit CViewCamera(int32_t id);

    int32_t GetID() const { return m_id; }
    bool IsViewDirty() const { return m_viewDirty; }
    // Rebuilds the view-projection matrix and its inverse; clears the dirty flag.
    void RebuildMatrices();
    void GetInvViewProjMat(float out[16]) const;

    void SetViewMat(const float m[16]);
    void SetProjMat(const float m[16]);
    // The projection has no perspective terms (kept whenever the projection is set).
    bool IsOrthoProj() const { return m_ortho; }
    // A 2-D view of the room rectangle (x, y, w, h) turned by angle degrees about its centre;
    // the top-left corner maps to (-1, 1).
    void Build2DView(float x, float y, float w, float h, float angle);

private:
    int32_t m_id;
    bool m_viewDirty = true;
    bool m_ortho = true;
    float m_viewMat[16];
    float m_projMat[16];
    float m_viewProjMat[16];
    float m_invViewProjMat[16];
};

class CViewCameraManager {
public:
    // Null for -1 and for an id that names no camera.
    static CViewCamera* GetCamera(int32_t id);
    // A new camera with identity matrices; returns its id.
    static int32_t CreateCamera();
    static void DestroyCamera(int32_t id);
    // The camera whose view is being drawn (null outside a camera's draw).
    static CViewCamera* GetActiveCamera();
    static void SetActiveCamera(int32_t id);
    static void FreeAll();
};

// Row-vector matrix helpers: out = a * b, and the inverse (false, identity out, when singular).
void Matrix_Multiply(const float a[16], const float b[16], float out[16]);
bool Matrix_Inverse(const float m[16], float out[16]);
