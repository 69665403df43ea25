#pragma once
// The lower layer.
int Low();
