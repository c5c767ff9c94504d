#pragma once
// Fixed pixel sizes grow with the desktop's text scaling (logical DPI / 96)
// unless Qt's own high-DPI scaling is already in force (device ratio > 1).
namespace brindle {

// The factor for the primary screen; 1.0 without an application or screen.
double _dpi_scale();

// The factor for a screen with this device pixel ratio and logical DPI.
double _dpi_scale_for(double device_pixel_ratio, double logical_dpi);

// n scaled by _dpi_scale(), rounded to the nearest integer, halves to even.
int _spx(double n);
int _spx_at(double n, double scale);

} // namespace brindle
