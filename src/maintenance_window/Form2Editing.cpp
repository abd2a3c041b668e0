// The handlers of the maintenance window that write the maintenance tables: "save &S" and "deleter &D".
#include "Form2.h"

void Form2::Command4_Click() {}

void Form2::Command3_Click() {}
