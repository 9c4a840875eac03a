// Kernel services: start-up of the product's libraries in a process.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Starts the product's libraries in this process; may be called again (a later engine session).
// Always 0.
int ks_system_init(void);
// Nonzero: the libraries interact in graphical form rather than on a console.
void ks_set_force_gui(int on);
int ks_get_force_gui(void);
// Nonzero while the product's services are reachable. The fault switch "ks_connected" makes it
// report no connection.
int ks_connected(void);

#ifdef __cplusplus
}
#endif
