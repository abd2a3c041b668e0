// Form1's asset grid: "asset detail &S" lists every asset over the map, a click in the grid hides it.
#include "Form1.h"

void Form1::Command1_Click() {}

void Form1::MSFlexGrid1_Click() {}
