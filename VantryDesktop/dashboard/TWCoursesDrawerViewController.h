#pragma once
// A course drawer's header in the course column: the shared drawer header.

#include "widgets/TWDrawerViewController.h"

using TWCoursesDrawerViewController = TWDrawerViewController;
