// VdFileSystem.getFileStatus and its worker.
#pragma once

#include <jni.h>

// The status code (0..6) of the path. When the path is no repository object, or its kind is not
// one the code table knows, a java.lang.Exception is left pending and the code is not to be used.
// Calls are serialised: the worker replaces process-wide message procedures while it runs.
int ResolveFileStatus(JNIEnv* env, const char* path);
// Raises java.lang.Exception with the text; always -1.
int ThrowJavaException(JNIEnv* env, const char* text);

// VdFileSystem.getFileStatus(String): a null path raises NullPointerException and resolves nothing.
extern "C" JNIEXPORT jint JNICALL Java_com_tolvar_vandrel_forte4java_VdFileSystem_getFileStatus(JNIEnv* env, jobject,
                                                                                               jstring path);
