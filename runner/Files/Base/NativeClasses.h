#pragma once
// The prototypes of the native struct classes (VXObjectBase::SetupNativeClass) are made once
// and held by the classes; they die with every other object at shutdown and restart.

// Forgets every native class's prototype; the next object set up with a class makes it again.
void NativeClasses_Forget();
