package com.tolvar.vandrel.forte4java;

/** Actions of the integration that need the native library. */
public class VdAction {
    static {
        String path = System.getProperty("vdf4j.library");
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("vdf4j");
        }
    }

    /** The environment of the process the VM runs in, as NAME=value strings, in block order. */
    public native String[] getNativeEnvp();
}
