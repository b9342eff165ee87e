// The product's start of the window layer: the fonts it carries, the face
// of its windows, and its log for the failures the layer catches.
#pragma once

// Once, before the first window.
void Iniciar_Janelas();
