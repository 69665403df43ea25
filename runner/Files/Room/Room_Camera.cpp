#include "Files/Room/Room_Camera.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {
std::vector<CViewCamera*> g_Cameras;
int32_t g_ActiveCamera = -1;

void Identity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
} // namespace

void Matrix_Multiply(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof(r));
}

bool Matrix_Inverse(const float m[16], float out[16]) {
    // Gauss-Jordan with partial pivoting, in double for a stable result.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i * 4 + j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (a[pivot][c] == 0.0) {
            Identity(out);
            return false;
        }
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<float>(a[i][j + 4]);
    return true;
}

CViewCamera::CViewCamera(int32_t id) : m_id(id) {
    Identity(m_viewMat);
    Identity(m_projMat);
    Identity(m_viewProjMat);
    Identity(m_invViewProjMat);
}

void CViewCamera::RebuildMatrices() {
    Matrix_Multiply(m_viewMat, m_projMat, m_viewProjMat);
    Matrix_Inverse(m_viewProjMat, m_invViewProjMat);
    m_viewDirty = false;
}

void CViewCamera::GetInvViewProjMat(float out[16]) const { std::memcpy(out, m_invViewProjMat, sizeof(m_invViewProjMat)); }

void CViewCamera::SetViewMat(const float m[16]) {
    std::memcpy(m_viewMat, m, sizeof(m_viewMat));
    m_viewDirty = true;
}

void CViewCamera::SetProjMat(const float m[16]) {
    std::memcpy(m_projMat, m, sizeof(m_projMat));
    m_ortho = m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
    m_viewDirty = true;
}

void CViewCamera::Build2DView(float x, float y, float w, float h, float angle) {
    // View: move the centre to the origin, then turn by -angle; projection: scale to -1..1
    // with room y (down) onto device y (up).
    double a = -angle * 3.14159265358979323846 / 180.0;
    float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    float cx = x + w / 2, cy = y + h / 2;
    float view[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, -cx * c + cy * s, -cx * s - cy * c, 0, 1};
    float proj[16];
    Identity(proj);
    proj[0] = w != 0 ? 2.0f / w : 0.0f;
    proj[5] = h != 0 ? -2.0f / h : 0.0f;
    SetViewMat(view);
    SetProjMat(proj);
}

CViewCamera* CViewCameraManager::GetCamera(int32_t id) {
    if (id < 0 || id >= static_cast<int32_t>(g_Cameras.size())) return nullptr;
    return g_Cameras[static_cast<size_t>(id)];
}

int32_t CViewCameraManager::CreateCamera() {
    for (size_t i = 0; i < g_Cameras.size(); ++i)
        if (!g_Cameras[i]) {
            g_Cameras[i] = new CViewCamera(static_cast<int32_t>(i));
            return static_cast<int32_t>(i);
        }
    g_Cameras.push_back(new CViewCamera(static_cast<int32_t>(g_Cameras.size())));
    return static_cast<int32_t>(g_Cameras.size() - 1);
}

void CViewCameraManager::DestroyCamera(int32_t id) {
    CViewCamera* camera = GetCamera(id);
    if (!camera) return;
    delete camera;
    g_Cameras[static_cast<size_t>(id)] = nullptr;
}

CViewCamera* CViewCameraManager::GetActiveCamera() { return GetCamera(g_ActiveCamera); }

void CViewCameraManager::SetActiveCamera(int32_t id) { g_ActiveCamera = id; }

void CViewCameraManager::FreeAll() {
    for (CViewCamera* camera : g_Cameras) delete camera;
    g_Cameras.clear();
    g_ActiveCamera = -1;
}
