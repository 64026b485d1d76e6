#pragma once
// Makes the connection to the caller usable once the drop file is read.
void OpenLine();
