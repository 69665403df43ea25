#pragma once
// The few plots the overlay's windows need, drawn with Dear ImGui's draw lists: line plots over
// fixed axis limits, a legend laid out horizontally at the top right, and line colours taken
// from a colormap (a list of colours) in the order lines first appear in a plot. Main thread.
#include <imgui.h>

#include <cstdint>

struct PlotLimits {
    double xMin, xMax, yMin, yMax;
};

// Begins a plot of the given size (a width of 0 or less fills the row). Its frame and area
// take the given colours. False when nothing of it is visible; then no other call but none.
bool Plot_Begin(const char* id, ImVec2 size, const PlotLimits& limits, ImU32 frameColour, ImU32 areaColour);
// A line through count points read from offset onward, wrapping (a ring buffer).
void Plot_Line(const char* label, const float* xs, const float* ys, int32_t count, int32_t offset);
// A line through count points whose x starts at x0 and grows by step.
void Plot_LineValues(const char* label, const double* ys, int32_t count, double x0, double step);
// Draws the legend and ends the plot.
void Plot_End();

// A named colormap; answers its index (the same index for the same name).
int32_t Plot_AddColormap(const char* name, const ImU32* colours, int32_t count);
void Plot_PushColormap(int32_t index);
void Plot_PopColormap();
